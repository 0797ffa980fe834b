// The main view and the settings page in Chromium, inside a stand-in of the
// desktop shell that answers the program's commands from a script.
import { test } from './harness.mjs';

const SIGNED_OUT = { authenticated: false, email: null, displayName: null };
const SIGNED_IN = { authenticated: true, email: 'ada@example.com', displayName: 'Ada' };

/**
 * Installs the stand-in shell in every page of the context. `answers` maps a
 * command to {value} or {error}; a command without an entry answers null,
 * "pending" never answers. Calls are kept in window.__shellCalls.
 */
async function injectShell(context, answers = {}, storage = { 'veltrix.desktop.petActivation': 'enabled' }) {
  await context.addInitScript(
    ({ answers, storage }) => {
      if (location.protocol !== 'http:') return;
      if (!sessionStorage.getItem('seeded')) {
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
        sessionStorage.setItem('seeded', '1');
      }
      let nextId = 1;
      window.__shellCalls = [];
      window.__APP_SHELL__ = {
        label: 'veltrix',
        onEvent: null,
        async invoke(name, args = {}) {
          window.__shellCalls.push([name, args]);
          if (name === 'shell:event|listen') return nextId++;
          const answer = answers[name];
          if (answer === 'pending') return new Promise(() => undefined);
          if (answer && 'error' in answer) throw new Error(answer.error);
          return answer ? answer.value : null;
        },
        __dispatch(message) {
          if (typeof this.onEvent === 'function') this.onEvent(message);
        },
      };
    },
    { answers, storage },
  );
}

async function openMain(context, { query = '', viewport } = {}) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(`/index.html?view=main${query}`);
  await page.waitForLoadState('networkidle');
  return page;
}

const commandCalls = (page, name) => page.evaluate((n) => window.__shellCalls.filter(([call]) => call === n), name);

function style(page, selector, ...properties) {
  return page.locator(selector).first().evaluate((element, names) => {
    const computed = getComputedStyle(element);
    return names.map((name) => computed.getPropertyValue(name));
  }, properties);
}

const GUEST = { get_auth_status: { value: SIGNED_OUT } };

test('main view: loading line while the status is asked', async ({ context, assert }) => {
  await injectShell(context, { get_auth_status: 'pending' });
  const page = await context.newPage();
  await page.goto('/index.html?view=main');
  const line = page.locator('main.main-app.main-app--centered > p.main-loading');
  await line.waitFor();
  assert.equal(await line.textContent(), '正在打开 Veltrix…');
  assert.deepEqual(await style(page, '.main-loading', 'color', 'font-size', 'font-weight'), ['rgb(93, 107, 142)', '15px', '700']);
});

test('main view: the guest page with its top bar, lookup and invitation', async ({ context, assert }) => {
  await injectShell(context, GUEST);
  const page = await openMain(context);
  const topbar = page.locator('main.main-app > header.main-topbar');
  assert.equal(await topbar.locator('.main-brand strong').textContent(), 'veltrix');
  assert.equal(await topbar.locator('.main-brand small').textContent(), 'Desktop');
  const buttons = await topbar.locator('.main-account button').allTextContents();
  assert.deepEqual(buttons, ['桌面助手设置', '显示宠物助手', '登录管理案件']);
  assert.equal(await topbar.locator('.main-account .main-theme-control.main-theme-control--compact').count(), 1);
  const content = page.locator('section.main-content.main-guest-content');
  assert.deepEqual(await content.locator('.main-guest-hero > *').allTextContents(), [
    '免费 · 无需登录',
    '查询一个 USCIS Case',
    '与 Veltrix 网站首页相同：输入一个 receipt number， 立即查看当前公开状态。',
  ]);
  const field = page.getByLabel('Receipt number');
  assert.equal(await field.getAttribute('placeholder'), '例如 IOE0912345678');
  assert.equal(await field.getAttribute('autocapitalize'), 'characters');
  assert.equal(await page.getByRole('button', { name: '查询状态' }).isDisabled(), true);
  assert.equal(await page.locator('.main-callout').count(), 0, 'no preview callout inside the shell');
  assert.equal(await page.locator('.main-login-upgrade h2').textContent(), '登录后才进入案件管理');
  await page.waitForFunction(() => window.__shellCalls.some(([n]) => n === 'show_pet'));
  assert.deepEqual(await commandCalls(page, 'show_pet'), [['show_pet', {}]]);

  assert.deepEqual(await style(page, 'html', 'background-color', 'color'), ['rgb(244, 247, 252)', 'rgb(23, 33, 66)']);
  assert.deepEqual(await style(page, '.main-topbar', 'position', 'min-height', 'background-color', 'border-bottom-color'), [
    'sticky',
    '76px',
    'rgba(255, 255, 255, 0.92)',
    'rgb(226, 231, 241)',
  ]);
  assert.deepEqual(await style(page, '.main-public-lookup', 'border-radius', 'padding-top', 'border-top-color'), ['20px', '22px', 'rgb(220, 228, 242)']);
  assert.deepEqual(await style(page, '.main-public-lookup input', 'height', 'border-radius', 'letter-spacing'), ['48px', '13px', '0.84px']);
  assert.deepEqual(await style(page, '.main-login-upgrade .main-button--primary', 'color', 'border-top-color', 'min-width'), [
    'rgb(255, 255, 255)',
    'rgb(40, 94, 207)',
    '126px',
  ]);
});

test('main view: outside the shell the guest page says it is a preview, and a lookup gives the preview text', async ({ context, assert }) => {
  await context.addInitScript(() => {
    if (location.protocol === 'http:') localStorage.setItem('veltrix.desktop.petActivation', 'disabled');
  });
  const page = await openMain(context);
  assert.equal(await page.locator('.main-callout').textContent(), '这是界面预览；真实查询和登录只在桌面版中启用。');
  await page.getByLabel('Receipt number').fill('ioe0912345678');
  assert.equal(await page.getByLabel('Receipt number').inputValue(), 'IOE0912345678');
  await page.getByRole('button', { name: '查询状态' }).click();
  const error = page.locator('.main-content > .main-error[role="alert"]');
  await error.waitFor();
  assert.equal(await error.textContent(), '浏览器预览不执行真实查询；请安装 Veltrix 桌面版。');
  assert.deepEqual(await style(page, '.main-error', 'color', 'background-color'), ['rgb(136, 73, 64)', 'rgb(250, 235, 232)']);
});

test('outside the shell the sign-in dialog and the settings page speak of this desktop, and sign-in gives the preview texts', async ({ context, assert }) => {
  await context.addInitScript(() => {
    if (location.protocol === 'http:') localStorage.setItem('veltrix.desktop.petActivation', 'disabled');
  });
  const page = await openMain(context, { query: '&login=1' });
  const dialog = page.getByRole('dialog', { name: '登录同一个 Veltrix 账号' });
  await dialog.waitFor();
  assert.equal(await dialog.locator('.main-brand small').textContent(), 'Linux 桌面版');
  assert.equal(await dialog.locator('.main-login-note').last().textContent(), '登录会话安全保存在系统密钥环中，无需额外配置。');
  const alertText = (text) =>
    page.waitForFunction((t) => document.querySelector('.main-login-card [role="alert"]')?.textContent === t, text);
  await dialog.getByLabel('邮箱').fill('ada@example.com');
  await dialog.getByLabel('密码').fill('secret');
  await dialog.getByRole('button', { name: '登录', exact: true }).click();
  await alertText('真实账号登录只在 Veltrix 桌面版中启用。');
  await dialog.getByRole('button', { name: /使用 Google 登录/ }).click();
  await alertText('Google 登录只在 Veltrix 桌面版中启用。');
  assert.equal((await page.locator('body').innerText()).includes('Windows'), false);

  await page.goto('/index.html?view=settings&v=0.6.20');
  const appearance = page.getByRole('region', { name: '界面外观' });
  await appearance.waitFor();
  assert.equal(await appearance.locator('p').textContent(), '可跟随系统，也可以固定使用浅色或深色模式。');
  assert.equal((await page.locator('body').innerText()).includes('Windows'), false);
});

test('main view: a lookup shows the result card', async ({ context, assert }) => {
  await injectShell(context, {
    ...GUEST,
    lookup_public_case: {
      value: {
        ok: true,
        receiptNumber: 'IOE0912345678',
        statusText: 'Case Was Received',
        statusTextZh: '已收到案件',
        statusDetail: 'We received your case.',
        statusDetailZh: '我们已收到您的案件。',
        statusCode: 'received',
        checkedAt: 'not a date',
      },
    },
  });
  const page = await openMain(context);
  await page.getByLabel('Receipt number').fill(' ioe0912345678 ');
  await page.getByRole('button', { name: '查询状态' }).click();
  const card = page.locator('article.main-public-result');
  await card.waitFor();
  assert.deepEqual(await commandCalls(page, 'lookup_public_case'), [['lookup_public_case', { receiptNumber: ' IOE0912345678 ' }]]);
  assert.equal(await page.getByLabel('Receipt number').inputValue(), 'IOE0912345678');
  assert.equal(await card.locator('.main-public-result-title').textContent(), '已收到案件');
  assert.equal(await card.locator('.main-public-result-english').textContent(), 'Case Was Received');
  assert.deepEqual(await card.locator('footer span').allTextContents(), ['查询时间：not a date', '仅本次查询 · 未保存 · 未开启持续监控']);
  assert.equal(await card.getAttribute('aria-live'), 'polite');
  assert.deepEqual(await style(page, '.main-public-result-title', 'font-size', 'color'), ['22px', 'rgb(31, 49, 91)']);
});

test('main view: the hand-off card shows a failure and retries', async ({ context, assert }) => {
  await injectShell(context, { get_auth_status: { value: SIGNED_IN }, open_full_veltrix: { error: '无法打开 Veltrix 工作台。' } });
  const page = await openMain(context);
  const card = page.locator('main.main-app--centered > section.main-workspace-handoff');
  await card.locator('.main-error').waitFor();
  assert.equal(await card.getAttribute('aria-live'), 'polite');
  assert.deepEqual(await card.locator('p').allTextContents(), ['正在打开完整的 Veltrix 工作台…', '登录用户不会进入本地案件列表。', '无法打开 Veltrix 工作台。']);
  assert.equal(await card.locator('.main-brand small').textContent(), 'Desktop');
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.deepEqual(await style(page, '.main-workspace-handoff', 'border-radius', 'text-align', 'color'), ['22px', 'center', 'rgb(109, 120, 149)']);
  await page.getByRole('button', { name: '重新打开' }).click();
  await page.waitForFunction(() => window.__shellCalls.filter(([n]) => n === 'open_full_veltrix').length === 2);
});

test('main view: the dialogs are labelled, take the focus and close', async ({ context, assert }) => {
  await injectShell(context, GUEST);
  const page = await openMain(context);

  await page.getByRole('button', { name: '登录管理案件' }).click();
  const signIn = page.getByRole('dialog', { name: '登录同一个 Veltrix 账号' });
  await signIn.waitFor();
  assert.equal(await signIn.getAttribute('aria-modal'), 'true');
  assert.equal(await signIn.getAttribute('class'), 'main-login-card main-login-card--modal');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('inputmode')), 'email');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), '关闭登录');
  assert.deepEqual(await style(page, '.main-settings-backdrop', 'position', 'z-index', 'background-color'), ['fixed', '20', 'rgba(17, 27, 56, 0.42)']);
  await page.keyboard.press('Enter');
  await signIn.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), '登录管理案件', 'focus goes back to the opener');

  await page.getByRole('button', { name: '桌面助手设置' }).click();
  const settings = page.getByRole('dialog', { name: '桌面助手' });
  await settings.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), '关闭桌面助手设置');
  assert.equal(await settings.locator('.main-pet-choice').count(), 4);
  await page.waitForFunction(() => window.__shellCalls.some(([n, a]) => n === 'shell:event|emit' && a.event === 'veltrix://assistant-settings' && a.payload === true));
  await page.keyboard.press('Enter');
  await settings.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: '登录 Veltrix' }).click();
  await signIn.waitFor();
  await page.getByRole('button', { name: '关闭登录' }).click();
  await signIn.waitFor({ state: 'detached' });
});

test('main view: the sign-in dialog sends any e-mail the user typed, and the native side decides', async ({ context, assert }) => {
  await injectShell(context, { ...GUEST, sign_in_with_password: { error: '请输入有效的邮箱地址。' } });
  const page = await openMain(context, { query: '&login=1' });
  const dialog = page.getByRole('dialog', { name: '登录同一个 Veltrix 账号' });
  await dialog.waitFor();
  const cases = [
    ['ada', 'ada'],
    ['@', '@'],
    ['用户@example.com', '用户@example.com'],
    ['\u3000ada@example.com', 'ada@example.com'],
  ];
  for (const [index, [typed, sent]] of cases.entries()) {
    await dialog.getByLabel('邮箱').fill(typed);
    await dialog.getByLabel('密码').fill('pw');
    await dialog.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForFunction((n) => window.__shellCalls.filter(([name]) => name === 'sign_in_with_password').length === n, index + 1, { timeout: 5000 });
    assert.deepEqual((await commandCalls(page, 'sign_in_with_password')).at(-1), ['sign_in_with_password', { email: sent, password: 'pw' }], typed);
    await dialog.getByRole('alert').waitFor();
    assert.equal(await dialog.getByRole('alert').textContent(), '请输入有效的邮箱地址。');
    assert.equal(await dialog.getByLabel('密码').inputValue(), '');
    assert.equal(await dialog.getByLabel('邮箱').inputValue(), typed);
  }
  assert.equal(await dialog.getByLabel('邮箱').getAttribute('inputmode'), 'email');
});

test('main view: the onboarding dialog asks once and "暂不启用" hides the pet', async ({ context, assert }) => {
  await injectShell(context, GUEST, {});
  const page = await openMain(context);
  const dialog = page.getByRole('dialog', { name: '要把桌面助手放到桌面吗？' });
  await dialog.waitFor();
  assert.equal(await dialog.getAttribute('class'), 'main-pet-onboarding');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), '启用桌面助手');
  await page.getByRole('button', { name: '暂不启用' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => localStorage.getItem('veltrix.desktop.petActivation')), 'disabled');
  // Hidden after loading, by the switch, and again as the activation changed.
  await page.waitForFunction(() => window.__shellCalls.filter(([n]) => n === 'hide_pet').length === 3);
  await page.reload();
  await page.locator('.main-topbar').waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.equal(await page.getByRole('button', { name: '启用宠物助手' }).count(), 1);
});

test('main view: a narrow window stacks the lookup, the invitation and the result footer', async ({ context, assert }) => {
  await injectShell(context, GUEST);
  const box = async (page, selector) => page.locator(selector).first().boundingBox();
  const wide = await openMain(context, { viewport: { width: 1280, height: 820 } });
  const [wideField, wideButton] = [await box(wide, '.main-public-lookup input'), await box(wide, '.main-public-lookup button')];
  assert.equal(Math.round(wideField.y), Math.round(wideButton.y), 'side by side when wide');
  assert.equal(await wide.locator('.main-theme-control--compact .main-theme-control-caption').isVisible(), true);

  const narrow = await openMain(context, { viewport: { width: 700, height: 900 } });
  const [field, button] = [await box(narrow, '.main-public-lookup input'), await box(narrow, '.main-public-lookup button')];
  assert.ok(button.y >= field.y + field.height, 'the lookup button goes under the field');
  const [invitation, invite] = [await box(narrow, '.main-login-upgrade'), await box(narrow, '.main-login-upgrade button')];
  assert.ok(Math.abs(invite.width - (invitation.width - 44 - 2)) <= 1, 'the invitation button takes the full width');
  assert.equal(await narrow.locator('.main-theme-control--compact .main-theme-control-caption').isVisible(), false);
  assert.deepEqual(await style(narrow, '.main-topbar', 'align-items', 'padding-left'), ['flex-start', '18px']);
  assert.deepEqual(await style(narrow, '.main-public-result-footer, .main-login-upgrade', 'flex-direction'), ['column']);
});

test('main view: the dark theme colours apply', async ({ context, assert }) => {
  await injectShell(context, { ...GUEST, sign_in_with_password: { error: '邮箱或密码不正确。' } }, { 'veltrix.desktop.petActivation': 'enabled', 'veltrix.desktop.theme': 'dark' });
  const page = await openMain(context, { query: '&login=1' });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  assert.deepEqual(await style(page, 'html', 'background-color', 'color'), ['rgb(13, 20, 34)', 'rgb(232, 238, 252)']);
  assert.deepEqual(await style(page, '.main-topbar', 'background-color', 'border-bottom-color'), ['rgba(15, 22, 36, 0.92)', 'rgb(40, 52, 74)']);
  assert.deepEqual(await style(page, '.main-public-lookup', 'background-color', 'border-top-color'), ['rgba(20, 29, 46, 0.97)', 'rgb(42, 56, 80)']);
  assert.deepEqual(await style(page, '.main-login-card', 'background-color'), ['rgba(20, 29, 46, 0.97)']);
  assert.deepEqual(await style(page, '.main-login-form input[type="password"]', 'background-color', 'border-top-color', 'color'), ['rgb(17, 27, 45)', 'rgb(52, 68, 95)', 'rgb(220, 231, 251)']);
  assert.deepEqual(await style(page, '.main-settings-backdrop', 'background-color'), ['rgba(4, 8, 15, 0.68)']);
  await page.getByLabel('邮箱').fill('ada@example.com');
  await page.getByLabel('密码').fill('wrong');
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.locator('.main-login-card .main-error').waitFor();
  assert.deepEqual(await style(page, '.main-login-card .main-error', 'color', 'background-color'), ['rgb(240, 179, 167)', 'rgb(58, 32, 33)']);
  assert.equal(await page.getByLabel('密码').inputValue(), '');
});

test('main view: reduced motion shortens transitions', async ({ context, assert }) => {
  await injectShell(context, GUEST);
  const page = await context.newPage();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto('/index.html?view=main');
  await page.locator('.main-topbar').waitFor();
  const [duration] = await style(page, '.main-button', 'transition-duration');
  assert.ok(duration.split(',').every((d) => parseFloat(d) <= 0.00001), duration);
});

test('settings page: sections, back link, switching and the dark theme', async ({ context, assert }) => {
  await injectShell(context, {}, { 'veltrix.desktop.petScale': '1.2' });
  const page = await context.newPage();
  // Colours are read right after a switch, so without transitions.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto('/index.html?view=settings&v=0.6.20&return=web');
  await page.waitForLoadState('networkidle');
  const link = page.getByRole('link', { name: '← 返回 Veltrix' });
  assert.equal(await link.getAttribute('href'), 'veltrix-desktop://assistant/back?target=web');
  assert.equal(await page.locator('main.main-app.main-assistant-settings-page h1').textContent(), '桌面助手设置');
  const appearance = page.getByRole('region', { name: '界面外观' });
  assert.equal(await appearance.locator('.main-theme-control:not(.main-theme-control--compact)').count(), 1);
  const panel = page.getByRole('region', { name: '桌面助手' });
  assert.equal(await panel.getAttribute('class'), 'main-settings-dialog main-settings-dialog--page');
  assert.equal(await panel.locator('.main-settings-activation h3').textContent(), '桌面助手未启用');
  assert.equal(await panel.locator('output').textContent(), '120%');
  assert.deepEqual(await commandCalls(page, 'show_pet'), []);
  assert.deepEqual(await commandCalls(page, 'hide_pet'), []);
  assert.deepEqual(await style(page, '.main-pet-grid', 'grid-template-columns').then(([c]) => c.split(' ').length), 2);

  await panel.getByRole('button', { name: '启用并显示' }).click();
  await panel.getByRole('button', { name: '停用桌面助手' }).waitFor();
  await page.waitForFunction(() => window.__shellCalls.some(([n]) => n === 'show_pet'));
  assert.deepEqual(await commandCalls(page, 'show_pet'), [['show_pet', {}]]);
  await panel.getByRole('button', { name: /Dorur/ }).click();
  await page.waitForFunction(() => window.__shellCalls.some(([n, a]) => n === 'shell:event|emit' && a.event === 'veltrix://pet-preferences' && a.payload.petId === 'dorur' && a.payload.scale === 1.2));

  await appearance.getByLabel('外观模式').selectOption('dark');
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
  // The colours settle on a later frame when the machine is busy: wait for them, then compare.
  await page
    .waitForFunction(() => getComputedStyle(document.querySelector('.main-return-link')).color === 'rgb(220, 231, 251)'
      && getComputedStyle(document.querySelector('.main-appearance-settings')).backgroundColor === 'rgba(20, 29, 46, 0.97)', null, { timeout: 5000 })
    .catch(() => {});
  assert.deepEqual(await style(page, '.main-appearance-settings', 'background-color', 'border-top-color'), ['rgba(20, 29, 46, 0.97)', 'rgb(42, 56, 80)']);
  assert.deepEqual(await style(page, '.main-pet-choice.is-selected', 'background-color', 'color'), ['rgb(28, 49, 86)', 'rgb(220, 232, 255)']);
  assert.deepEqual(await style(page, '.main-return-link', 'background-color', 'color'), ['rgb(17, 27, 45)', 'rgb(220, 231, 251)']);
  assert.deepEqual(await style(page, '.main-theme-control select', 'background-color', 'color'), ['rgb(17, 27, 45)', 'rgb(220, 231, 251)']);
  assert.deepEqual(await style(page, '#root', 'overflow-y'), ['auto']);

  await page.setViewportSize({ width: 700, height: 800 });
  assert.deepEqual(await style(page, '.main-pet-grid', 'grid-template-columns').then(([c]) => c.split(' ').length), 1);
  assert.deepEqual(await style(page, '.main-appearance-settings', 'flex-direction'), ['column']);
});

// The pet view in Chromium, inside a stand-in for the desktop shell.
import { test } from './harness.mjs';

const SHOTS = process.env.VELTRIX_PET_SHOTS;

/**
 * Opens the pet view in a stand-in for the shell that records every call with
 * its time, answers the window operations like the native side and can
 * deliver events. The setup travels in the address's fragment, which the page
 * does not read. setup.auth: "in", "out" or "fail"; setup.sync: the cases of
 * the summary, "pending" or "fail"; setup.snapshot: the stored cases;
 * setup.storage: more stored keys. window.__petTest.deliver(event, payload)
 * plays the native side's event delivery.
 */
async function openPet(context, setup = {}) {
  await context.addInitScript(() => {
    if (location.protocol !== 'http:') return;
    const options = JSON.parse(decodeURIComponent(location.hash.slice(1)) || '{}');
    const calls = [];
    const listeners = [];
    const state = { position: { x: 500, y: 300 }, size: { width: 360, height: 170 } };
    const summary = (cases) => ({ cases, caseCount: cases.length, limitReached: false });
    localStorage.clear();
    if (options.snapshot) {
      localStorage.setItem(
        'veltrix.desktop.syncSnapshot.v1',
        JSON.stringify({ version: 1, ...summary(options.snapshot), syncedAt: '2026-12-16T09:00:00.000Z' }),
      );
    }
    for (const [key, value] of Object.entries(options.storage ?? {})) localStorage.setItem(key, value);
    const answers = {
      get_auth_status: () => {
        if (options.auth === 'fail') throw new Error('no keyring');
        return { authenticated: options.auth === 'in', email: null, displayName: null };
      },
      sync_cases: () => {
        if (options.sync === 'fail') throw new Error('offline');
        if (options.sync === 'pending') return new Promise(() => undefined);
        return summary(options.sync ?? []);
      },
      'shell:event|listen': (args) => {
        listeners.push({ id: listeners.length + 1, ...args });
        return listeners.length;
      },
      'shell:window|outer_position': () => ({ ...state.position }),
      'shell:window|set_position': (args) => {
        state.position = { x: args.x, y: args.y };
      },
      'shell:window|outer_size': () => ({ ...state.size }),
      'shell:window|scale_factor': () => 1,
      'shell:window|current_monitor': () => null,
      'shell:window|set_size': (args) => {
        state.size = { width: args.width, height: args.height };
      },
    };
    // Every cell the sprite shows, with the state it shows it for.
    const frames = [];
    new MutationObserver(() => {
      const sprite = document.querySelector('.pet-sprite');
      if (!sprite) return;
      const action = sprite.getAttribute('aria-label')?.replace(/.*action: /, '');
      const frame = `${sprite.className.replace('pet-sprite pet-sprite--', '')} ${sprite.style.backgroundPosition} ${action}`;
      if (frames.at(-1) !== frame) frames.push(frame);
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class', 'style'] });
    const deliver = (event, payload) => {
      for (const l of listeners.filter((x) => x.event === event)) {
        window.__APP_SHELL__.__dispatch({ event, id: l.id, handler: l.handler, payload });
      }
    };
    window.__petTest = { calls, state, clicks: [], frames, deliver };
    document.addEventListener('click', () => window.__petTest.clicks.push(performance.now()), true);
    window.__APP_SHELL__ = {
      label: 'pet',
      onEvent: null,
      async invoke(name, args = {}) {
        calls.push({ name, args: JSON.parse(JSON.stringify(args)), at: performance.now() });
        const answer = answers[name];
        return answer ? answer(args) : null;
      },
      __dispatch(message) {
        if (typeof this.onEvent === 'function') this.onEvent(message);
      },
    };
  });
  const page = await context.newPage();
  await page.goto(`/index.html#${encodeURIComponent(JSON.stringify(setup))}`);
  await page.locator('.pet-button').waitFor();
  return page;
}

// Waits until every single click the page scheduled so far has run or been
// dropped: a timer the page sets now with the single-click delay fires after
// any it set before (the page's own timer order, not a guess at time).
const SINGLE_CLICK_DELAY_MS = 260;
const afterPendingClicks = (page) => page.evaluate((ms) => new Promise((done) => setTimeout(done, ms)), SINGLE_CLICK_DELAY_MS);

const callsNamed = (page, name) => page.evaluate((n) => window.__petTest.calls.filter((c) => c.name === n), name);

const spriteOf = (page) =>
  page.locator('.pet-sprite').evaluate((e) => ({
    size: getComputedStyle(e).backgroundSize,
    label: e.getAttribute('aria-label'),
  }));

test('the pet shows the first cell of its state and then plays the clip', async ({ context, assert }) => {
  const changedCases = { snapshot: [{ key: 'A', fingerprint: 'a1' }], sync: [{ key: 'A', fingerprint: 'a2' }] };
  const cases = [
    ['idle', { auth: 'out' }, '0px 0px', '呼吸和眨眼', '-192px 0px'],
    ['changed', { auth: 'in', ...changedCases }, '0px -832px', '跳起来提醒', '-192px -832px'],
    ['syncing', { auth: 'in', sync: 'pending' }, '0px -1456px', '同步处理中', '-192px -1456px'],
    ['error', { auth: 'fail' }, '0px -1040px', '异常警报', '-192px -1040px'],
    ['quiet', { auth: 'out', storage: { 'veltrix.desktop.quietUntil': '2099-01-01T00:00:00.000Z' } }, '0px 0px', '安静休息', '-192px 0px'],
  ];
  for (const [state, setup, first, action, second] of cases) {
    const page = await openPet(context, setup);
    await page.locator(`.pet-sprite--${state}`).waitFor();
    const shown = await spriteOf(page);
    assert.equal(shown.size, '1536px 2288px', state);
    assert.match(shown.label, new RegExp(`^Zodod pet state: ${state}; action: `));
    assert.equal(await page.locator(`.presence-dot--${state}`).count(), 1, state);
    const firstTwo = [`${state} ${first} ${action}`, `${state} ${second} ${action}`];
    await page.waitForFunction((want) => window.__petTest.frames.includes(want), firstTwo[1]);
    const frames = await page.evaluate(() => window.__petTest.frames);
    const start = frames.findIndex((frame) => frame.startsWith(`${state} `));
    assert.deepEqual(frames.slice(start, start + 2), firstTwo, state);
    const box = await page.locator('.pet-button').boundingBox();
    assert.deepEqual([box.width, box.height], [96, 104], state);
    await page.close();
  }
});

test('a click opens the chat 260 ms later; a double click opens the main program and not the chat', async ({ context, assert }) => {
  const page = await openPet(context, { auth: 'out' });
  await page.locator('.pet-button').click();
  await page.waitForFunction(() => window.__petTest.calls.some((c) => c.name === 'show_assistant_chat'));
  const [chat] = await callsNamed(page, 'show_assistant_chat');
  const clicked = await page.evaluate(() => window.__petTest.clicks.at(-1));
  assert.ok(chat.at - clicked >= 255 && chat.at - clicked < 600, `chat ${chat.at - clicked} ms after the click`);

  await page.locator('.pet-button').dblclick();
  await page.waitForFunction(() => window.__petTest.calls.some((c) => c.name === 'open_veltrix'));
  await afterPendingClicks(page);
  assert.equal((await callsNamed(page, 'show_assistant_chat')).length, 1);
  assert.equal((await callsNamed(page, 'open_veltrix')).length, 1);
});

test('a 6 px drag moves the window and swallows its click; 5 px is a click', async ({ context, assert }) => {
  const page = await openPet(context, { auth: 'out' });
  const box = await page.locator('.pet-button').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 6, y);
  await page.mouse.move(x + 10, y - 3);
  await page.mouse.up();
  await page.waitForFunction(() => window.__petTest.state.position.x === 510);
  assert.deepEqual(await page.evaluate(() => window.__petTest.state.position), { x: 510, y: 297 });
  await afterPendingClicks(page);
  assert.equal((await callsNamed(page, 'show_assistant_chat')).length, 0, 'the click ending the drag is swallowed');

  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 3, y + 4);
  await page.mouse.up();
  await page.waitForFunction(() => window.__petTest.calls.some((c) => c.name === 'show_assistant_chat'));
  assert.equal((await callsNamed(page, 'shell:window|set_position')).length, 2);
});

test('the hit regions sent match the boxes of the pet, the badge and the notice, pet first', async ({ context, assert }) => {
  const page = await openPet(context, { auth: 'in', snapshot: [{ key: 'A', fingerprint: 'a1' }], sync: [{ key: 'A', fingerprint: 'a2' }] });
  await page.locator('.transient-notice').waitFor();
  await page.waitForFunction(() => window.__petTest.calls.filter((c) => c.name === 'set_pet_hit_regions').at(-1)?.args.rects.length === 3);
  const sent = (await callsNamed(page, 'set_pet_hit_regions')).at(-1).args.rects;
  const boxes = await page.evaluate(() =>
    ['.pet-button', '.unread-pill', '.transient-notice'].map((selector) => {
      const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
      return { x, y, width, height };
    }),
  );
  assert.deepEqual(sent, boxes);
  assert.deepEqual([sent[0].width, sent[0].height], [96, 104]);
  const sizes = await callsNamed(page, 'shell:window|set_size');
  assert.deepEqual(sizes, []);
  assert.equal(await page.locator('.transient-notice').textContent(), '1 个案件状态更新');
  assert.equal(await page.locator('.unread-pill').getAttribute('aria-label'), '在 Veltrix 中查看 1 条提醒');
});

// Resolves in the page's next idle period: what the page began in answer to
// an earlier event has been done by then, long before a notice's 6 s.
const settled = (page) => page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => resolve())));

test('a sign-out takes the notice away with the feed and the badge', async ({ context, assert }) => {
  const page = await openPet(context, { auth: 'in', snapshot: [{ key: 'A', fingerprint: 'a1' }], sync: [{ key: 'A', fingerprint: 'a2' }] });
  await page.locator('.transient-notice').waitFor();
  await page.waitForFunction(() => window.__petTest.calls.some((c) => c.name === 'shell:event|listen' && c.args.event === 'veltrix://auth-changed'));
  if (SHOTS) await page.locator('.pet-dock').screenshot({ path: `${SHOTS}/pet-before-sign-out.png` });
  await page.evaluate(() => window.__petTest.deliver('veltrix://auth-changed', { authenticated: false, email: null, displayName: null }));
  await settled(page);
  assert.equal(await page.locator('.transient-notice').count(), 0);
  assert.equal(await page.locator('.unread-pill').count(), 0);
  assert.equal(await page.locator('.desktop-shell').getAttribute('data-mode'), 'demo');
  await page.locator('.presence-dot--idle').waitFor();
  if (SHOTS) await page.locator('.pet-dock').screenshot({ path: `${SHOTS}/pet-after-sign-out.png` });
});

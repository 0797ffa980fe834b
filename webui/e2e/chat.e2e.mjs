// The chat page in Chromium with a stand-in for the desktop shell.
import { test } from './harness.mjs';

const OPENED = 'veltrix://assistant-chat-opened';
const SHOTS = process.env.VELTRIX_CHAT_SHOTS;

// The shell stand-in: every call is recorded in __calls; commands answer from
// __answers (a value, or {reject: text}); __hold[name] keeps a call pending
// until __release(name) is called; __deliver(event, payload) plays the
// native side's event delivery.
function installShell() {
  const listeners = [];
  let nextId = 1;
  const pending = {};
  window.__calls = [];
  window.__answers = {};
  window.__hold = {};
  window.__position = { x: 400, y: 300 };
  window.__release = (name) => {
    for (const resolve of pending[name] ?? []) resolve();
    pending[name] = [];
  };
  window.__deliver = (event, payload) => {
    for (const l of listeners.filter((x) => x.event === event)) {
      window.__APP_SHELL__.__dispatch({ event, id: l.id, handler: l.handler, payload });
    }
  };
  window.__APP_SHELL__ = {
    label: 'assistant-chat',
    onEvent: null,
    async invoke(name, args = {}) {
      window.__calls.push({ name, args });
      if (name === 'shell:event|listen') {
        listeners.push({ id: nextId, event: args.event, handler: args.handler });
        return nextId++;
      }
      if (name === 'shell:window|outer_position') return { ...window.__position };
      if (name === 'shell:window|set_position') {
        window.__position = { x: args.x, y: args.y };
        return null;
      }
      if (window.__hold[name]) await new Promise((resolve) => (pending[name] ??= []).push(resolve));
      const answer = window.__answers[name];
      if (answer && typeof answer === 'object' && 'reject' in answer) throw new Error(answer.reject);
      return answer ?? null;
    },
    __dispatch(message) {
      if (typeof this.onEvent === 'function') this.onEvent(message);
    },
  };
}

const SIGNED_IN = { authenticated: true, email: 'ana@example.org', displayName: 'Ana' };
const ANSWER = [
  '你的案件 **IOE0912345678** 最近有更新：',
  '',
  '| 案件 | 状态 |',
  '|---|---|',
  '| I-485 | Case Was Received |',
  '| I-765 | Card Was Produced |',
  '',
  '- 第一步：等待通知',
  '- 第二步：查看 `receipt`',
  '',
  '<script>window.__ran = true</script>',
  '',
  '详情见 [Veltrix](https://example.org/cases)。',
].join('\n');

async function openChat(context, answers, { theme = 'light', hold = [] } = {}) {
  await context.addInitScript(installShell);
  const page = await context.newPage();
  await page.setViewportSize({ width: 320, height: 380 });
  await page.emulateMedia({ colorScheme: theme });
  await page.addInitScript(
    ([values, held]) => {
      Object.assign(window.__answers, values);
      for (const name of held) window.__hold[name] = true;
    },
    [answers, hold],
  );
  await page.goto('/assistant-chat.html');
  return page;
}

const calls = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n), name);

// Resolves in the page's next idle period, which starts only when no task is
// queued: what the page began in answer to an earlier event (imports,
// renders, commands answered at once) has been done by then.
const settled = (page) => page.evaluate(() => new Promise((resolve) => requestIdleCallback(() => resolve())));

async function shoot(page, name) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

test('the chat asks a question, shows it pending, then renders the answer as Markdown', async ({ context, assert }) => {
  const page = await openChat(
    context,
    {
      get_auth_status: SIGNED_IN,
      load_assistant_chat: {
        threadId: 'th-1',
        title: '桌面助手',
        messages: [
          { id: 'r1', role: 'user', text: '我的 I-485 怎么样了？', createdAt: 't1' },
          { id: 'r2', role: 'assistant', text: '目前状态是 *Case Was Received*。', createdAt: 't2' },
        ],
      },
      send_assistant_chat_message: {
        threadId: 'th-1',
        userMessage: { id: 'desktop-1', role: 'user', text: '最近有什么更新？', createdAt: null },
        assistantMessage: { id: 'msg-1', role: 'assistant', text: ANSWER, createdAt: null },
      },
    },
    { hold: ['send_assistant_chat_message'] },
  );
  const box = page.getByRole('textbox', { name: '询问 Veltrix' });
  await page.getByText('目前状态是').waitFor();
  await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
  await box.fill('  最近有什么更新？ ');
  await box.press('Enter');
  await page.getByText('正在查询案件资料…').waitFor();
  assert.equal(await page.locator('.assistant-chat__message--user .assistant-chat__markdown').last().innerText(), '最近有什么更新？');
  assert.equal(await box.inputValue(), '');
  await shoot(page, 'chat-pending');
  await page.evaluate(() => window.__release('send_assistant_chat_message'));
  await page.locator('table').waitFor();

  const answer = page.locator('article').last();
  assert.deepEqual(await answer.locator('th').allInnerTexts(), ['案件', '状态']);
  assert.equal(await answer.locator('tbody tr').count(), 2);
  assert.deepEqual(await answer.locator('li').allInnerTexts(), ['第一步：等待通知', '第二步：查看 receipt']);
  assert.equal(await answer.locator('script').count(), 0);
  assert.match(await answer.innerText(), /<script>window.__ran = true<\/script>/);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  const link = answer.getByRole('link', { name: 'Veltrix' });
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.equal(await page.getByText('正在查询案件资料…').count(), 0);
  assert.deepEqual((await calls(page, 'send_assistant_chat_message')).map((c) => c.args), [{ question: '最近有什么更新？' }]);
  await shoot(page, 'chat-answer-light');

  await page.evaluate(() => {
    localStorage.setItem('veltrix.desktop.theme', 'dark');
    window.dispatchEvent(new CustomEvent('veltrix:theme-change', { detail: 'dark' }));
  });
  await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
  await shoot(page, 'chat-answer-dark');
});

test('the thinking text has one colour in both themes', async ({ context, assert }) => {
  for (const theme of ['light', 'dark']) {
    const page = await openChat(
      context,
      { get_auth_status: SIGNED_IN, load_assistant_chat: { threadId: 't', title: 't', messages: [{ id: 'r1', role: 'assistant', text: '你好', createdAt: 't1' }] } },
      { theme, hold: ['send_assistant_chat_message'] },
    );
    await page.getByText('你好').waitFor();
    await page.getByRole('textbox', { name: '询问 Veltrix' }).fill('最近有什么更新？');
    await page.getByRole('button', { name: '发送' }).click();
    const thinking = page.locator('.assistant-chat__thinking');
    await thinking.waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
    assert.equal(await thinking.evaluate((e) => getComputedStyle(e).color), 'rgb(119, 131, 156)', theme);
    await shoot(page, `chat-thinking-${theme}`);
    await page.close();
  }
});

test('a failed question comes back to the composer with the error line', async ({ context, assert }) => {
  const page = await openChat(context, {
    get_auth_status: SIGNED_IN,
    load_assistant_chat: { threadId: 'th-1', title: '桌面助手', messages: [] },
    send_assistant_chat_message: { reject: 'Veltrix AI 助手响应超时，请稍后重试。' },
  });
  await page.getByText('想了解哪个案件？').waitFor();
  const box = page.getByRole('textbox', { name: '询问 Veltrix' });
  await box.fill(' 还要等多久？ ');
  await page.getByRole('button', { name: '发送' }).click();
  const alert = page.getByRole('alert');
  await alert.waitFor();
  assert.equal(await alert.innerText(), 'Veltrix AI 助手响应超时，请稍后重试。');
  assert.equal(await box.inputValue(), '还要等多久？');
  assert.equal(await page.locator('article').count(), 0);
  await shoot(page, 'chat-error');
});

test('one load at a time, and an open while the composer has the focus waits for the blur', async ({ context, assert }) => {
  const page = await openChat(
    context,
    { get_auth_status: SIGNED_IN, load_assistant_chat: { threadId: 'th-1', title: '桌面助手', messages: [] } },
    { hold: ['get_auth_status'] },
  );
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shell:event|listen'));
  await page.evaluate((event) => window.__deliver(event, null), OPENED);
  await page.evaluate((event) => window.__deliver(event, null), OPENED);
  assert.equal((await calls(page, 'get_auth_status')).length, 1);
  await page.evaluate(() => {
    window.__hold = {};
    window.__release('get_auth_status');
  });
  await page.getByText('想了解哪个案件？').waitFor();
  await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');

  await page.evaluate((event) => window.__deliver(event, null), OPENED);
  await settled(page);
  assert.equal((await calls(page, 'get_auth_status')).length, 1);
  assert.equal((await calls(page, 'load_assistant_chat')).length, 1);
  await page.locator('.assistant-chat__footer').click();
  await page.waitForFunction(() => window.__calls.filter((c) => c.name === 'load_assistant_chat').length === 2);
});

test('signed out, the chat offers the sign-in and no composer', async ({ context, assert }) => {
  const page = await openChat(context, { get_auth_status: { authenticated: false, email: null, displayName: null } });
  await page.getByText('登录后可以询问已保存的案件').waitFor();
  assert.equal(await page.getByRole('textbox').count(), 0);
  await shoot(page, 'chat-signed-out');
  await page.getByRole('button', { name: '打开 Veltrix 登录' }).click();
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'open_veltrix'));
  assert.equal((await calls(page, 'load_assistant_chat')).length, 0);
});

const CHANGED = 'veltrix://auth-changed';
// One question and its answer of an account's conversation.
const exchange = (who, question, answer) => ({
  threadId: `th-${who}`,
  title: '桌面助手',
  messages: [
    { id: `${who}-1`, role: 'user', text: question, createdAt: 't1' },
    { id: `${who}-2`, role: 'assistant', text: answer, createdAt: 't2' },
  ],
});
const ANAS_THREAD = exchange('ana', 'Ana 的 I-485 怎么样了？', 'Ana 的 I-485 目前是 *Case Was Received*。');
const BO = { authenticated: true, email: 'bo@example.org', displayName: 'Bo' };
const BOS_THREAD = exchange('bo', 'Bo 的 I-130 有消息吗？', 'Bo 的 I-130 状态是 **Case Is Being Actively Reviewed**。');

async function openAnasChat(context) {
  const page = await openChat(context, { get_auth_status: SIGNED_IN, load_assistant_chat: ANAS_THREAD });
  await page.getByText('Ana 的 I-485 目前是').waitFor();
  await page.waitForFunction((event) => window.__calls.some((c) => c.name === 'shell:event|listen' && c.args.event === event), CHANGED);
  return page;
}

const deliverAuth = (page, status) => page.evaluate(([event, payload]) => window.__deliver(event, payload), [CHANGED, status]);
const shownText = (page) => page.locator('.assistant-chat').innerText();

test('a sign-out clears the conversation at once and shows the signed-out face', async ({ context, assert }) => {
  const page = await openAnasChat(context);
  await shoot(page, 'chat-before-the-change');
  await deliverAuth(page, { authenticated: false, email: null, displayName: null });
  await page.getByText('登录后可以询问已保存的案件').waitFor();
  assert.equal(await page.locator('article').count(), 0);
  assert.equal(await page.getByRole('textbox').count(), 0);
  assert.doesNotMatch(await shownText(page), /Ana/);
  await shoot(page, 'chat-after-sign-out');
});

test('a sign-in as another account clears the conversation at once and loads its own once the text box lets go', async ({ context, assert }) => {
  const page = await openAnasChat(context);
  await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
  const box = page.getByRole('textbox', { name: '询问 Veltrix' });
  await box.fill('Ana 还没发出的问题');
  await page.evaluate(() => {
    window.__box = document.querySelector('textarea');
  });
  await page.evaluate(([status, thread]) => Object.assign(window.__answers, { get_auth_status: status, load_assistant_chat: thread }), [BO, BOS_THREAD]);
  await deliverAuth(page, BO);
  await page.waitForFunction(() => document.querySelectorAll('article').length === 0);
  // The same text box, emptied in the paint that cleared the conversation, keeps the focus.
  assert.deepEqual(await page.evaluate(() => [window.__box.value, document.activeElement === window.__box]), ['', true]);
  assert.doesNotMatch(await shownText(page), /Ana/);
  assert.equal((await calls(page, 'load_assistant_chat')).length, 1);
  await shoot(page, 'chat-account-switch-waiting');

  await page.locator('.assistant-chat__footer').click();
  await page.getByText('Bo 的 I-130 状态是').waitFor();
  assert.equal(await page.locator('article').count(), 2);
  assert.doesNotMatch(await shownText(page), /Ana/);
  assert.equal((await calls(page, 'load_assistant_chat')).length, 2);
  await shoot(page, 'chat-after-account-switch');
});

test('the header drags the window; the right button and the close button do not', async ({ context, assert }) => {
  const page = await openChat(context, { get_auth_status: SIGNED_IN, load_assistant_chat: { threadId: 't', title: 't', messages: [] } });
  await page.getByText('想了解哪个案件？').waitFor();
  const header = await page.locator('.assistant-chat__header').boundingBox();
  await page.mouse.move(header.x + 60, header.y + 20);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(header.x + 90, header.y + 30);
  await page.mouse.up({ button: 'right' });
  const close = await page.getByRole('button', { name: '关闭对话' }).boundingBox();
  await page.mouse.move(close.x + 5, close.y + 5);
  await page.mouse.down();
  await page.mouse.move(close.x - 40, close.y + 20);
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => window.__position), { x: 400, y: 300 });

  await page.mouse.move(header.x + 60, header.y + 20);
  await page.mouse.down();
  await page.mouse.move(header.x + 70, header.y + 25);
  await page.mouse.move(header.x + 50, header.y + 30);
  await page.mouse.up();
  await page.waitForFunction(() => window.__position.x === 390 && window.__position.y === 310);

  await page.getByRole('button', { name: '关闭对话' }).click();
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shell:window|hide'));
});

test('a sign-in as another account during an input-method composition: the reload runs once the text box lets go, and so do later ones', async ({ context, assert }) => {
  const page = await openAnasChat(context);
  await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
  await page.evaluate(() => {
    window.__composing = false;
    document.querySelector('textarea').addEventListener('compositionstart', () => (window.__composing = true));
  });
  // A real input-method composition, as the browser's own input method starts it.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'xiang', selectionStart: 5, selectionEnd: 5 });
  await page.waitForFunction(() => window.__composing && document.querySelector('textarea').value === 'xiang');

  await page.evaluate(([status, thread]) => Object.assign(window.__answers, { get_auth_status: status, load_assistant_chat: thread }), [BO, BOS_THREAD]);
  await deliverAuth(page, BO);
  // Emptying the box ends the composition; the browser reports no end of it.
  await page.waitForFunction(() => document.querySelectorAll('article').length === 0 && document.querySelector('textarea').value === '');
  assert.equal((await calls(page, 'load_assistant_chat')).length, 1);

  await page.locator('.assistant-chat__footer').click();
  await page.getByText('Bo 的 I-130 状态是').waitFor();
  assert.doesNotMatch(await shownText(page), /Ana/);
  assert.equal((await calls(page, 'load_assistant_chat')).length, 2);
  await shoot(page, 'chat-after-switch-during-composition');

  // A later opening: held while the text box has the focus again, run at its blur.
  await page.waitForFunction(() => document.activeElement?.tagName === 'TEXTAREA');
  await page.evaluate((event) => window.__deliver(event, null), OPENED);
  await settled(page);
  assert.equal((await calls(page, 'load_assistant_chat')).length, 2);
  await page.locator('.assistant-chat__footer').click();
  await page.waitForFunction(() => window.__calls.filter((c) => c.name === 'load_assistant_chat').length === 3);
});

const CASES_TABLE = [
  '你名下的案件：',
  '',
  '| 受益人 | 表格 | 受理号 | 状态 | 更新日期 |',
  '|---|---|---|---|---|',
  '| Ana Li | I-485 | MSC2490012345 | Case Was Received | 2026-01-12 |',
  '| Ana Li | I-765 | IOE0912345678 | Card Was Produced | 2026-02-03 |',
  '| Bo Chen | I-130 | **EAC2490099999** | Case Is Being Actively Reviewed，等待 `RFE` 回复 | 2025-12-30 |',
].join('\n');

test('a table of cases keeps its words and numbers whole and scrolls sideways inside its bubble', async ({ context, assert }) => {
  const page = await openChat(context, {
    get_auth_status: SIGNED_IN,
    load_assistant_chat: {
      threadId: 'th-1',
      title: '桌面助手',
      messages: [
        { id: 'r1', role: 'user', text: '我的案件都怎么样了？', createdAt: 't1' },
        { id: 'r2', role: 'assistant', text: CASES_TABLE, createdAt: 't2' },
      ],
    },
  });
  const table = page.locator('article').last().locator('table');
  await table.waitFor();
  assert.deepEqual(await table.locator('th').allInnerTexts(), ['受益人', '表格', '受理号', '状态', '更新日期']);
  assert.deepEqual(await table.locator('tbody tr:last-child td').evaluateAll((cells) => cells.map((c) => c.textContent)), [
    'Bo Chen',
    'I-130',
    'EAC2490099999',
    'Case Is Being Actively Reviewed，等待 RFE 回复',
    '2025-12-30',
  ]);
  assert.equal(await table.locator('strong').innerText(), 'EAC2490099999');
  await shoot(page, 'chat-table');

  // Each word (a run without white space or CJK punctuation: a receipt
  // number, a form, a date, a CJK phrase) stands on one line, and so does
  // each header.
  const broken = await table.evaluate((t) => {
    const lines = (range) => new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    const out = [];
    for (const cell of t.querySelectorAll('th, td')) {
      const whole = document.createRange();
      whole.selectNodeContents(cell);
      if (cell.tagName === 'TH' && lines(whole) !== 1) out.push(cell.textContent);
      const texts = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
      for (let node; (node = texts.nextNode()); ) {
        for (const m of node.textContent.matchAll(/[^\s\u3000-\u303f\uff00-\uffef]+/g)) {
          const range = document.createRange();
          range.setStart(node, m.index);
          range.setEnd(node, m.index + m[0].length);
          if (lines(range) !== 1) out.push(m[0]);
        }
      }
    }
    return out;
  });
  assert.deepEqual(broken, []);

  // Wider than the bubble, the table scrolls inside it; neither the bubble
  // nor the message list grows past the window.
  const sizes = await page.evaluate(() => {
    const t = document.querySelector('article:last-of-type table');
    const bubble = t.closest('.assistant-chat__markdown').getBoundingClientRect();
    const list = document.querySelector('.assistant-chat__messages');
    return {
      tableScroll: t.scrollWidth - t.clientWidth,
      tableRight: t.getBoundingClientRect().right,
      bubbleRight: bubble.right,
      listScroll: list.scrollWidth - list.clientWidth,
      listRight: list.getBoundingClientRect().right,
    };
  });
  assert.ok(sizes.tableScroll > 0, JSON.stringify(sizes));
  assert.ok(sizes.tableRight <= sizes.bubbleRight && sizes.bubbleRight <= sizes.listRight, JSON.stringify(sizes));
  assert.equal(sizes.listScroll, 0, JSON.stringify(sizes));

  // A sideways wheel over the table brings its last column into the bubble.
  const box = await table.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(400, 0);
  await page.waitForFunction(() => {
    const t = document.querySelector('article:last-of-type table');
    return t.scrollLeft > 0 && t.scrollLeft >= t.scrollWidth - t.clientWidth - 1;
  });
  const lastCell = await table.locator('tbody tr:first-child td:last-child').boundingBox();
  assert.ok(lastCell.x + lastCell.width <= box.x + box.width + 1, JSON.stringify({ lastCell, box }));
  await shoot(page, 'chat-table-scrolled');
});

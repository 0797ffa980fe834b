import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { AssistantChatMessage, AssistantChatReply, AssistantChatThread, AuthStatus } from '../bridge/records';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { AssistantChatView } from './AssistantChatView';

const OPENED = 'veltrix://assistant-chat-opened';
const CHANGED = 'veltrix://auth-changed';
const SIGNED_IN: AuthStatus = { authenticated: true, email: 'ana@example.org', displayName: 'Ana' };
const SIGNED_OUT: AuthStatus = { authenticated: false, email: null, displayName: null };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function message(id: string, role: 'user' | 'assistant', text: string): AssistantChatMessage {
  return { id, role, text, createdAt: '2026-12-01T10:00:00+00:00' };
}

function thread(messages: AssistantChatMessage[] = []): AssistantChatThread {
  return { threadId: 'th-1', title: '桌面助手', messages };
}

let fake: FakeShell;

const callsOf = (name: string) => fake.calls.filter((c) => c.name === name);
const box = () => screen.getByRole('textbox', { name: '询问 Veltrix' }) as HTMLTextAreaElement;
const sendButton = () => screen.getByRole('button', { name: '发送' }) as HTMLButtonElement;
const bubbles = () => [...document.querySelectorAll('article.assistant-chat__message')];

async function renderLoaded(messages: AssistantChatMessage[] = [], status = SIGNED_IN) {
  fake.answer('get_auth_status', () => status);
  fake.answer('load_assistant_chat', () => thread(messages));
  render(<AssistantChatView />);
  await waitFor(() => expect(box().disabled).toBe(false));
  await waitFor(() => expect(fake.listeners().some((l) => l.event === OPENED)).toBe(true));
}

/** Opens the chat again with the composer idle; the reload's status check answers when the test says so. */
function startHeldReload() {
  act(() => box().blur());
  const status = deferred<AuthStatus>();
  fake.answer('get_auth_status', () => status.promise);
  act(() => fake.deliver(OPENED, null));
  return status;
}

function type(text: string) {
  fireEvent.change(box(), { target: { value: text } });
}

beforeEach(() => {
  fake = installFakeShell('assistant-chat');
});

afterEach(() => {
  cleanup();
  fake.uninstall();
});

describe('loading', () => {
  it('shows the signed-out face: the sign-in block, no composer, a button to the main window', async () => {
    fake.answer('get_auth_status', () => SIGNED_OUT);
    render(<AssistantChatView />);
    expect(screen.getByText('正在载入对话…')).toBeTruthy();
    await screen.findByText('登录后可以询问已保存的案件');
    expect(screen.getByText('AI 回答会与 Veltrix 主程序使用同一份对话记录。')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(bubbles()).toHaveLength(0);
    expect(callsOf('load_assistant_chat')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: '打开 Veltrix 登录' }));
    await waitFor(() => expect(callsOf('open_veltrix')).toHaveLength(1));
    expect(screen.getByText('本对话同步保存在主程序的 AI 助手中')).toBeTruthy();
  });

  it('keeps the last 40 messages of a load, oldest first, and an empty one invites a question', async () => {
    const many = Array.from({ length: 55 }, (_, i) => message(`m${i}`, i % 2 ? 'assistant' : 'user', `text ${i}`));
    await renderLoaded(many);
    const shown = bubbles();
    expect(shown).toHaveLength(40);
    expect(shown[0].textContent).toBe('Veltrixtext 15');
    expect(shown[39].textContent).toBe('你text 54');
    expect(screen.queryByText('想了解哪个案件？')).toBeNull();
    cleanup();

    await renderLoaded([]);
    expect(screen.getByText('想了解哪个案件？')).toBeTruthy();
  });

  it('runs one load at a time and shows a failed load in the error line, keeping the messages', async () => {
    const status = deferred<AuthStatus>();
    fake.answer('get_auth_status', () => status.promise);
    fake.answer('load_assistant_chat', () => thread([message('m1', 'user', 'kept')]));
    render(<AssistantChatView />);
    await waitFor(() => expect(fake.listeners().some((l) => l.event === OPENED)).toBe(true));
    act(() => fake.deliver(OPENED, null));
    act(() => fake.deliver(OPENED, null));
    expect(callsOf('get_auth_status')).toHaveLength(1);
    await act(async () => status.resolve(SIGNED_IN));
    await screen.findByText('kept');
    expect(callsOf('load_assistant_chat')).toHaveLength(1);

    // A later open (composer idle) loads again; its failure keeps what is shown.
    act(() => box().blur());
    fake.answer('load_assistant_chat', () => Promise.reject(new Error('无法读取 Veltrix AI 对话。')));
    act(() => fake.deliver(OPENED, null));
    expect((await screen.findByRole('alert')).textContent).toBe('无法读取 Veltrix AI 对话。');
    expect(screen.getByText('kept')).toBeTruthy();
    expect(callsOf('get_auth_status')).toHaveLength(2);
  });

  // A composition ends before its text box's blur; one emptied by a change of account never reports its end.
  it.each([
    ['whose end was reported', true],
    ['whose end never came', false],
  ])('defers the reload while the composer has the focus and runs it at the blur, after a composition %s', async (_case, ended) => {
    await renderLoaded();
    await waitFor(() => expect(document.activeElement).toBe(box()));
    fireEvent.compositionStart(box());
    act(() => fake.deliver(OPENED, null));
    if (ended) fireEvent.compositionEnd(box());
    await act(() => new Promise((done) => setTimeout(done, 0)));
    expect(callsOf('get_auth_status')).toHaveLength(1);
    act(() => box().blur());
    await waitFor(() => expect(callsOf('get_auth_status')).toHaveLength(2));
  });

  it('a click on the send button while a reload is held back sends the question', async () => {
    await renderLoaded();
    await waitFor(() => expect(document.activeElement).toBe(box()));
    act(() => fake.deliver(OPENED, null));
    type('我的案件现在怎么样？');
    fake.answer('send_assistant_chat_message', () => ({
      userMessage: message('u1', 'user', '我的案件现在怎么样？'),
      assistantMessage: message('a1', 'assistant', '都在办理中。'),
    }));
    // The pointer takes the focus from the text box to the button, then clicks.
    act(() => sendButton().focus());
    expect(sendButton().disabled).toBe(false);
    fireEvent.click(sendButton());
    await screen.findByText('都在办理中。');
    expect(callsOf('send_assistant_chat_message')).toHaveLength(1);
    // Leaving the composer, once the answer is in and the focus is back in the text box, runs the reload held back.
    await waitFor(() => expect(document.activeElement).toBe(box()));
    expect(callsOf('get_auth_status')).toHaveLength(1);
    act(() => box().blur());
    await waitFor(() => expect(callsOf('get_auth_status')).toHaveLength(2));
  });

  it('a composer that goes while focused holds back no later reload', async () => {
    await renderLoaded();
    const status = startHeldReload();
    // The window gets its focus back while the load runs, and the session has ended.
    fireEvent.focusIn(box());
    await act(async () => status.resolve(SIGNED_OUT));
    await screen.findByText('登录后可以询问已保存的案件');
    expect(screen.queryByRole('textbox')).toBeNull();
    fake.answer('get_auth_status', () => SIGNED_IN);
    act(() => fake.deliver(OPENED, null));
    await waitFor(() => expect(callsOf('get_auth_status')).toHaveLength(3));
    await waitFor(() => expect(box().disabled).toBe(false));
  });

  it('stops listening when unmounted', async () => {
    await renderLoaded();
    cleanup();
    await waitFor(() => expect(fake.listeners()).toHaveLength(0));
  });
});

describe('asking', () => {
  it('shows the pending question and the thinking bubble, then the reply rendered as Markdown', async () => {
    await renderLoaded([message('m1', 'user', 'earlier')]);
    const reply = deferred<AssistantChatReply>();
    fake.answer('send_assistant_chat_message', () => reply.promise);
    type('  Any update?  ');
    fireEvent.click(sendButton());

    await screen.findByText('正在查询案件资料…');
    expect(callsOf('send_assistant_chat_message')).toEqual([
      { name: 'send_assistant_chat_message', args: { question: 'Any update?' } },
    ]);
    expect(bubbles().map((b) => b.textContent)).toEqual(['你earlier', '你Any update?', 'Veltrix正在查询案件资料…']);
    expect(box().value).toBe('');
    expect(box().disabled).toBe(true);

    // During the send an open reloads nothing, and a second question cannot go.
    act(() => fake.deliver(OPENED, null));
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect(callsOf('get_auth_status')).toHaveLength(1);
    expect(callsOf('send_assistant_chat_message')).toHaveLength(1);

    const answer =
      '**Case** IOE0912345678\n\n| Case | Status |\n|---|---|\n| A | Received |\n\n- first\n- second\n\n' +
      '<script>alert(1)</script>\n\nSee `code` and <b>bold</b>: [site](https://example.org/x) [bad](javascript:alert(1))';
    await act(async () =>
      reply.resolve({
        threadId: 'th-1',
        userMessage: { id: 'desktop-1', role: 'user', text: 'Any update?', createdAt: null },
        assistantMessage: { id: 'msg-1', role: 'assistant', text: answer, createdAt: null },
      }),
    );
    expect(screen.queryByText('正在查询案件资料…')).toBeNull();
    const shown = bubbles();
    expect(shown).toHaveLength(3);
    const markdown = shown[2].querySelector('.assistant-chat__markdown')!;
    expect(markdown.querySelector('strong')?.textContent).toBe('Case');
    expect([...markdown.querySelectorAll('th')].map((c) => c.textContent)).toEqual(['Case', 'Status']);
    expect([...markdown.querySelectorAll('li')].map((c) => c.textContent)).toEqual(['first', 'second']);
    expect(markdown.querySelector('script')).toBeNull();
    expect(markdown.textContent).toContain('<script>alert(1)</script>');
    expect(markdown.querySelector('b')).toBeNull();
    expect(markdown.textContent).toContain('<b>bold</b>');
    expect(markdown.querySelector('code')?.textContent).toBe('code');
    const [site, bad] = [...markdown.querySelectorAll('a')];
    expect([site.getAttribute('href'), site.getAttribute('target'), site.getAttribute('rel')]).toEqual([
      'https://example.org/x',
      '_blank',
      'noopener noreferrer',
    ]);
    expect(bad.getAttribute('href')).toBe('');
    await waitFor(() => expect(box().disabled).toBe(false));
  });

  it('gives a failed question back to the composer with the error above it', async () => {
    await renderLoaded();
    fake.answer('send_assistant_chat_message', () => Promise.reject(new Error('Veltrix AI 助手当前繁忙，请稍后重试。')));
    type(' When? \n');
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect((await screen.findByRole('alert')).textContent).toBe('Veltrix AI 助手当前繁忙，请稍后重试。');
    await waitFor(() => expect(box().value).toBe('When?'));
    expect(bubbles()).toHaveLength(0);
  });

  it('sends on Enter only: not with Shift, not during a composition, not white space', async () => {
    await renderLoaded();
    fake.answer('send_assistant_chat_message', () => new Promise(() => undefined));
    type('   ');
    expect(sendButton().disabled).toBe(true);
    fireEvent.keyDown(box(), { key: 'Enter' });
    type('hello');
    expect(sendButton().disabled).toBe(false);
    fireEvent.keyDown(box(), { key: 'Enter', shiftKey: true });
    fireEvent.compositionStart(box());
    fireEvent.keyDown(box(), { key: 'Enter' });
    fireEvent.compositionEnd(box());
    fireEvent.keyDown(box(), { key: 'Enter', isComposing: true });
    fireEvent.keyDown(box(), { key: 'Enter', keyCode: 229 });
    await act(async () => undefined);
    expect(callsOf('send_assistant_chat_message')).toHaveLength(0);
    fireEvent.keyDown(box(), { key: 'Enter' });
    await waitFor(() => expect(callsOf('send_assistant_chat_message')).toHaveLength(1));
  });
});

describe('changes of the sign-in', () => {
  const OTHER: AuthStatus = { authenticated: true, email: 'bo@example.org', displayName: 'Bo' };
  const ANAS = [message('a1', 'user', 'Ana asked'), message('a2', 'assistant', 'Ana was answered')];

  async function renderAnas(status = SIGNED_IN) {
    await renderLoaded(ANAS, status);
    await waitFor(() => expect(fake.listeners().some((l) => l.event === CHANGED)).toBe(true));
  }

  function nextAccount() {
    fake.answer('get_auth_status', () => OTHER);
    fake.answer('load_assistant_chat', () => thread([message('b1', 'user', 'Bo asked')]));
  }

  it('a sign-out clears the conversation at once and shows the signed-out face; the next sign-in loads its own', async () => {
    await renderAnas();
    act(() => fake.deliver(CHANGED, SIGNED_OUT));
    expect(bubbles()).toHaveLength(0);
    expect(screen.getByText('登录后可以询问已保存的案件')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();

    nextAccount();
    act(() => fake.deliver(CHANGED, OTHER));
    await screen.findByText('Bo asked');
    expect(bubbles()).toHaveLength(1);
    await waitFor(() => expect(box().disabled).toBe(false));
  });

  it('a sign-in as another account clears the conversation at once and loads the new one when the text box lets go of the focus', async () => {
    await renderAnas();
    await waitFor(() => expect(document.activeElement).toBe(box()));
    // The same account again changes nothing.
    act(() => fake.deliver(CHANGED, SIGNED_IN));
    expect(bubbles()).toHaveLength(2);

    nextAccount();
    act(() => fake.deliver(CHANGED, OTHER));
    expect(bubbles()).toHaveLength(0);
    expect(callsOf('get_auth_status')).toHaveLength(1);
    act(() => box().blur());
    await screen.findByText('Bo asked');
    expect(bubbles()).toHaveLength(1);
  });

  it('a sign-in as another account empties the text typed, in the same text box and with its focus kept; the same account again keeps it', async () => {
    await renderAnas();
    await waitFor(() => expect(document.activeElement).toBe(box()));
    const textBox = box();
    type('Ana half typed');
    act(() => fake.deliver(CHANGED, SIGNED_IN));
    expect(box().value).toBe('Ana half typed');

    nextAccount();
    act(() => fake.deliver(CHANGED, OTHER));
    expect(box()).toBe(textBox);
    expect(textBox.value).toBe('');
    expect(sendButton().disabled).toBe(true);
    expect(document.activeElement).toBe(textBox);

    // Bo types before his conversation has loaded; a second sign-in event of his keeps his text.
    type('Bo types');
    act(() => fake.deliver(CHANGED, OTHER));
    expect(textBox.value).toBe('Bo types');
    expect(callsOf('get_auth_status')).toHaveLength(1);
    act(() => textBox.blur());
    await screen.findByText('Bo asked');
    expect(box().value).toBe('Bo types');
    expect(callsOf('get_auth_status')).toHaveLength(2);
  });

  const withEmail = (email: string | null, displayName: string): AuthStatus => ({ authenticated: true, email, displayName });
  it.each<[string, AuthStatus, AuthStatus, boolean]>([
    ['another e-mail', SIGNED_IN, OTHER, true],
    ['no e-mail on either side', withEmail(null, 'Ana'), withEmail(null, 'Bo'), true],
    ['an e-mail only after', withEmail(null, 'Ana'), OTHER, true],
    ['the e-mail in other letters and white space', SIGNED_IN, withEmail(' ANA@Example.org ', 'Ana'), false],
  ])('a sign-in event with %s: another account only when the e-mails are both there and differ', async (_case, before, after, another) => {
    await renderAnas(before);
    type('Ana half typed');
    act(() => fake.deliver(CHANGED, after));
    expect([bubbles().length, box().value]).toEqual(another ? [0, ''] : [2, 'Ana half typed']);
  });

  it('a reload whose status tells of another account before its event clears what was shown and typed at once', async () => {
    await renderAnas();
    type('Ana half typed');
    act(() => box().blur());
    const bosThread = deferred<AssistantChatThread>();
    fake.answer('get_auth_status', () => OTHER);
    fake.answer('load_assistant_chat', () => bosThread.promise);
    act(() => fake.deliver(OPENED, null));
    await waitFor(() => expect(callsOf('load_assistant_chat')).toHaveLength(2));
    expect([bubbles().length, box().value]).toEqual([0, '']);
    expect(document.body.textContent).not.toMatch(/Ana/);

    await act(async () => bosThread.resolve(thread([message('b1', 'user', 'Bo asked')])));
    await waitFor(() => expect(box().disabled).toBe(false));
    type('Bo types');
    // His event comes late and finds his conversation.
    act(() => fake.deliver(CHANGED, OTHER));
    expect([bubbles().length, box().value]).toEqual([1, 'Bo types']);
    expect(callsOf('get_auth_status')).toHaveLength(2);
  });

  it.each<[string, AuthStatus, (reply: ReturnType<typeof deferred<AssistantChatReply>>) => void]>([
    ['a sign-out', SIGNED_OUT, (reply) => reply.resolve({ threadId: 'th-1', userMessage: message('u', 'user', 'Ana asks again'), assistantMessage: message('r', 'assistant', 'Ana gets an answer') })],
    ['a sign-in as another account', OTHER, (reply) => reply.reject(new Error('Ana sees an error'))],
  ])('after %s, a question on its way leaves nothing: no answer, no error, no text given back', async (_case, status, settleReply) => {
    await renderAnas();
    const reply = deferred<AssistantChatReply>();
    fake.answer('send_assistant_chat_message', () => reply.promise);
    type('Ana asks again');
    fireEvent.click(sendButton());
    await screen.findByText('正在查询案件资料…');
    nextAccount();
    act(() => fake.deliver(CHANGED, status));
    expect(bubbles()).toHaveLength(0);
    await act(async () => settleReply(reply));
    expect(document.body.textContent).not.toMatch(/Ana/);
    expect(screen.queryByRole('alert')).toBeNull();
    if (status.authenticated) {
      expect(box().value).toBe('');
      act(() => box().blur());
      await screen.findByText('Bo asked');
      expect(box().value).toBe('');
    }
  });

  it('a load on its way when another account signs in is dropped; the new account loads at once', async () => {
    await renderAnas();
    const status = startHeldReload();
    nextAccount();
    act(() => fake.deliver(CHANGED, OTHER));
    expect(bubbles()).toHaveLength(0);
    await screen.findByText('Bo asked');
    fake.answer('load_assistant_chat', () => thread([message('a3', 'user', 'Ana late')]));
    await act(async () => status.resolve(SIGNED_IN));
    expect(document.body.textContent).not.toMatch(/Ana/);
    expect(bubbles()).toHaveLength(1);
    expect(box().disabled).toBe(false);
  });
});

describe('window', () => {
  it('hides its window from the close button', async () => {
    await renderLoaded();
    fireEvent.click(screen.getByRole('button', { name: '关闭对话' }));
    await waitFor(() => expect(callsOf('shell:window|hide')).toHaveLength(1));
  });
});

import { act, cleanup, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PublicCaseLookup } from '../bridge/records';
import { bridge, resetBridge } from '../testing/mockBridge';
import { MainView } from './MainView';
import { useMainView } from './useMainView';

vi.mock('../bridge/DesktopBridge', async () => (await import('../testing/mockBridge')).mockBridge());

// The error of every render of the hand-off card, also of one that the next
// render replaces at once.
const cardErrors: (string | null)[] = [];
vi.mock('./WorkspaceHandoff', async () => {
  const actual = await vi.importActual<typeof import('./WorkspaceHandoff')>('./WorkspaceHandoff');
  return {
    WorkspaceHandoff: (props: Parameters<typeof actual.WorkspaceHandoff>[0]) => {
      cardErrors.push(props.error);
      return actual.WorkspaceHandoff(props);
    },
  };
});

const SIGNED_IN = { authenticated: true, email: 'ada@example.com', displayName: 'Ada' };
const SIGNED_OUT = { authenticated: false, email: null, displayName: null };

/** A call that answers when the test says so. */
function hold(name: string) {
  const held: { resolve: (value: unknown) => void; reject: (error: Error) => void } = { resolve: () => undefined, reject: () => undefined };
  bridge.fns[name].mockImplementation(
    () =>
      new Promise((resolve, reject) => {
        held.resolve = resolve;
        held.reject = reject;
      }),
  );
  return held;
}

function openPage(query = '') {
  window.history.replaceState(null, '', `/index.html?view=main${query}`);
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

async function renderView() {
  const result = render(<MainView />);
  await settle();
  return result;
}

function calls(name: string) {
  return bridge.fns[name].mock.calls;
}

function signInDialog() {
  return screen.getByRole('dialog', { name: '登录同一个 Veltrix 账号' });
}

/** Opens the sign-in dialog and sends a password sign-in that answers when the test says so. */
async function startPasswordSignIn() {
  openPage('&login=1');
  const signIn = hold('signInWithPassword');
  await renderView();
  const dialog = signInDialog();
  fireEvent.change(within(dialog).getByLabelText('邮箱'), { target: { value: 'ada@example.com' } });
  fireEvent.change(within(dialog).getByLabelText('密码'), { target: { value: 'pw' } });
  fireEvent.click(within(dialog).getByRole('button', { name: '登录' }));
  return { signIn, dialog };
}

function failWith(name: string, text: string) {
  bridge.fns[name].mockImplementation(async () => {
    throw new Error(text);
  });
}

beforeEach(() => {
  cardErrors.length = 0;
  localStorage.clear();
  localStorage.setItem('veltrix.desktop.petActivation', 'enabled');
  resetBridge();
  openPage();
});

afterEach(cleanup);

describe('MainView mount reactions', () => {
  it('start in order; the pet follows the activation only once the status is known', async () => {
    let answer: (status: typeof SIGNED_IN) => void = () => undefined;
    bridge.fns.getAuthStatus.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    render(<MainView />);
    await settle();
    expect(bridge.log).toEqual(['emitAssistantSettings', 'getAuthStatus', 'onAuthEvent']);
    expect(calls('emitAssistantSettings')).toEqual([[false]]);
    expect(screen.getByText('正在打开 Veltrix…').className).toBe('main-loading');
    await act(async () => answer({ ...SIGNED_IN, authenticated: false }));
    await settle();
    expect(bridge.log.slice(3)).toEqual(['showPet']);
  });

  it.each([
    ['undecided', 'hidePet'],
    ['disabled', 'hidePet'],
    ['enabled', 'showPet'],
  ])('with the activation %s calls %s after loading, also for a signed-in user', async (activation, call) => {
    if (activation === 'undecided') localStorage.removeItem('veltrix.desktop.petActivation');
    else localStorage.setItem('veltrix.desktop.petActivation', activation);
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    await renderView();
    expect(bridge.log.filter((name) => name === 'showPet' || name === 'hidePet')).toEqual([call]);
  });

  it('outside the desktop shell neither switches the pet nor hands off', async () => {
    bridge.inShell = false;
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    await renderView();
    expect(calls('showPet').length + calls('hidePet').length + calls('openFullWorkspace').length).toBe(0);
    expect(screen.getByText('正在打开完整的 Veltrix 工作台…')).toBeTruthy();
  });

  it.each([
    ['the status query', 'getAuthStatus'],
    ['announcing the settings state', 'emitAssistantSettings'],
    ['switching the pet', 'showPet'],
  ])('a failure of %s lands in the sign-in dialog', async (_what, name) => {
    failWith(name, `${name} went wrong`);
    await renderView();
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '登录管理案件' }));
    expect(within(signInDialog()).getByRole('alert').textContent).toBe(`${name} went wrong`);
  });

  it('removes the auth subscription when the view goes, also one that completes later', async () => {
    const { unmount } = await renderView();
    unmount();
    expect(bridge.unsubscribed).toBe(1);

    let complete: (stop: () => void) => void = () => undefined;
    bridge.fns.onAuthEvent.mockImplementation(() => new Promise((resolve) => (complete = resolve)));
    const late = render(<MainView />);
    late.unmount();
    let stopped = false;
    await act(async () => complete(() => (stopped = true)));
    expect(stopped).toBe(true);
  });
});

describe('MainView faces', () => {
  it('shows the guest page with its top bar, lookup, invitation and the preview callout outside the shell', async () => {
    bridge.inShell = false;
    await renderView();
    const main = screen.getByRole('main');
    expect(main.className).toBe('main-app');
    for (const text of ['免费 · 无需登录', '查询一个 USCIS Case', '需要持续管理？', '登录后才进入案件管理', '这是界面预览；真实查询和登录只在桌面版中启用。']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.getByRole('button', { name: '显示宠物助手' })).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('names the pet button by the activation and hides the callout inside the shell', async () => {
    localStorage.setItem('veltrix.desktop.petActivation', 'disabled');
    await renderView();
    expect(screen.getByRole('button', { name: '启用宠物助手' })).toBeTruthy();
    expect(screen.queryByText('这是界面预览；真实查询和登录只在桌面版中启用。')).toBeNull();
  });

  it('opens the sign-in dialog from the query, but not for a signed-in user', async () => {
    openPage('&login=1');
    await renderView();
    expect(signInDialog()).toBeTruthy();
    cleanup();
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    await renderView();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(calls('openFullWorkspace').length).toBe(1);
  });

  it('shows the onboarding dialog on the guest page only while the activation is undecided', async () => {
    localStorage.removeItem('veltrix.desktop.petActivation');
    await renderView();
    expect(screen.getByRole('dialog', { name: '要把桌面助手放到桌面吗？' })).toBeTruthy();
    cleanup();
    localStorage.removeItem('veltrix.desktop.petActivation');
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    await renderView();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('MainView hand-off', () => {
  it('shows a failure on the card and retries it', async () => {
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    failWith('openFullWorkspace', '无法打开工作台');
    await renderView();
    expect(screen.getByRole('alert').textContent).toBe('无法打开工作台');
    bridge.fns.openFullWorkspace.mockImplementation(() => new Promise(() => undefined));
    fireEvent.click(screen.getByRole('button', { name: '重新打开' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(calls('openFullWorkspace').length).toBe(2);
  });

  it.each([
    ['the workspace kept ending the window\'s page', '&stopped=1', '工作台页面多次意外停止，请点击“重新打开”重试。'],
    ['a load of the window failed', '&unreachable=1', '无法连接 Veltrix 工作台，请检查网络后点击“重新打开”重试。'],
  ])('after %s, shows the card with its notice and hands off only on the retry', async (_case, query, notice) => {
    openPage(query);
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    await renderView();
    expect(screen.getByText('正在打开完整的 Veltrix 工作台…')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(notice);
    expect(calls('openFullWorkspace')).toEqual([]);
    bridge.fns.openFullWorkspace.mockImplementation(() => new Promise(() => undefined));
    fireEvent.click(screen.getByRole('button', { name: '重新打开' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(calls('openFullWorkspace').length).toBe(1);
  });

  describe('after the workspace kept ending the window\'s page (stopped=1)', () => {

    it.each([
      ['a sign-in event', async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_IN }), 1],
      ['a sign-out event', async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_OUT }), 0],
    ])('%s while the card shows', async (_case, event, handoffs) => {
      openPage('&stopped=1');
      bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
      hold('openFullWorkspace');
      await renderView();
      await act(event);
      await settle();
      expect(calls('openFullWorkspace').length).toBe(handoffs);
    });

    it('signed out, shows the guest page; a password sign-in then hands off', async () => {
      openPage('&stopped=1&login=1');
      bridge.fns.signInWithPassword.mockResolvedValue(SIGNED_IN);
      hold('openFullWorkspace');
      await renderView();
      expect(screen.getByText('查询一个 USCIS Case')).toBeTruthy();
      const dialog = signInDialog();
      fireEvent.change(within(dialog).getByLabelText('邮箱'), { target: { value: 'ada@example.com' } });
      fireEvent.change(within(dialog).getByLabelText('密码'), { target: { value: 'pw' } });
      fireEvent.click(within(dialog).getByRole('button', { name: '登录' }));
      await settle();
      expect(calls('openFullWorkspace').length).toBe(1);
      expect(screen.queryByRole('alert')).toBeNull();
    });

    it.each([
      ['a sign-in event', () => act(async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_IN }))],
      [
        'a password sign-in',
        async () => {
          fireEvent.click(screen.getByRole('button', { name: '登录管理案件' }));
          const dialog = signInDialog();
          fireEvent.change(within(dialog).getByLabelText('邮箱'), { target: { value: 'ada@example.com' } });
          fireEvent.change(within(dialog).getByLabelText('密码'), { target: { value: 'pw' } });
          fireEvent.click(within(dialog).getByRole('button', { name: '登录' }));
        },
      ],
    ])('signed out, %s brings the card without the notice, not even for one render', async (_case, signIn) => {
      openPage('&stopped=1');
      bridge.fns.signInWithPassword.mockResolvedValue(SIGNED_IN);
      hold('openFullWorkspace');
      await renderView();
      await signIn();
      await settle();
      expect(calls('openFullWorkspace').length).toBe(1);
      expect(cardErrors.length).toBeGreaterThan(0);
      expect(cardErrors.filter((error) => error !== null)).toEqual([]);
    });

    it('a sign-in event while the retry hands off starts no second hand-off', async () => {
      openPage('&stopped=1');
      bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
      hold('openFullWorkspace');
      await renderView();
      fireEvent.click(screen.getByRole('button', { name: '重新打开' }));
      await act(async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_IN }));
      await settle();
      expect(calls('openFullWorkspace').length).toBe(1);
    });
  });

  it('after a load of the window failed, signed out, shows the guest page without the error', async () => {
    openPage('&unreachable=1');
    await renderView();
    expect(screen.getByText('查询一个 USCIS Case')).toBeTruthy();
    expect(screen.queryByText('无法连接 Veltrix 工作台，请检查网络后点击“重新打开”重试。')).toBeNull();
    expect(calls('openFullWorkspace')).toEqual([]);
  });

  it.each(['请先登录 Veltrix 桌面版。', '刷新失败：登录已过期。'])('turns back to the guest page with the sign-in dialog for %j', async (text) => {
    bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
    failWith('openFullWorkspace', text);
    await renderView();
    expect(screen.queryByText('正在打开完整的 Veltrix 工作台…')).toBeNull();
    expect(within(signInDialog()).getByRole('alert').textContent).toBe('登录会话已失效，请重新登录。');
  });
});

describe('MainView auth events', () => {
  it.each([
    ['a sign-in event wins over a late signed-out answer', SIGNED_IN, SIGNED_OUT, 1],
    ['a sign-out event wins over a late signed-in answer', SIGNED_OUT, SIGNED_IN, 0],
  ])('at mount, %s', async (_case, event, answer, handoffs) => {
    const status = hold('getAuthStatus');
    render(<MainView />);
    await settle();
    await act(async () => bridge.authHandler?.({ type: 'changed', status: event }));
    await act(async () => status.resolve(answer));
    await settle();
    expect(screen.queryByText('正在打开完整的 Veltrix 工作台…') !== null).toBe(event.authenticated);
    expect(screen.queryByText('查询一个 USCIS Case') !== null).toBe(!event.authenticated);
    expect(calls('openFullWorkspace').length).toBe(handoffs);
  });

  it.each<[string, (view: ReturnType<typeof useMainView>) => unknown]>([
    ['a signed-out event', () => bridge.authHandler?.({ type: 'changed', status: SIGNED_OUT })],
    ['a signed-in event', () => bridge.authHandler?.({ type: 'changed', status: SIGNED_IN })],
    ['the Google button', (view) => view.startGoogle()],
    ['a new submit', (view) => view.submitSignIn({ preventDefault: () => undefined } as never)],
  ])('%s clears the sign-in error', async (_case, action) => {
    for (const name of ['startGoogleSignIn', 'signInWithPassword', 'openFullWorkspace']) hold(name);
    const { result } = renderHook(() => useMainView());
    await settle();
    act(() => {
      result.current.setEmail('ada@example.com');
      result.current.setPassword('pw');
    });
    await act(async () => bridge.authHandler?.({ type: 'error', message: '登录回调失败' }));
    expect(result.current.loginError).toBe('登录回调失败');
    await act(async () => {
      void action(result.current);
    });
    expect(result.current.loginError).toBeNull();
  });

  it('an error event while a password sign-in runs keeps the dialog busy until it ends', async () => {
    const { signIn, dialog } = await startPasswordSignIn();
    await act(async () => bridge.authHandler?.({ type: 'error', message: '登录回调失败' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('登录回调失败');
    expect((within(dialog).getByRole('button', { name: '正在登录…' }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(dialog).getByRole('button', { name: /使用 Google 登录/ }) as HTMLButtonElement).disabled).toBe(true);

    await act(async () => signIn.reject(new Error('邮箱或密码不正确。')));
    expect(within(dialog).getByRole('alert').textContent).toBe('邮箱或密码不正确。');
    fireEvent.change(within(dialog).getByLabelText('密码'), { target: { value: 'pw2' } });
    fireEvent.click(within(dialog).getByRole('button', { name: '登录' }));
    expect(calls('signInWithPassword')).toEqual([
      ['ada@example.com', 'pw'],
      ['ada@example.com', 'pw2'],
    ]);
  });

  it('a password sign-in answer that comes after a sign-out event is dropped', async () => {
    const { signIn, dialog } = await startPasswordSignIn();
    // The session ends while the answer is on its way.
    await act(async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_OUT }));
    await act(async () => signIn.resolve(SIGNED_IN));
    await settle();
    expect(screen.queryByText('正在打开完整的 Veltrix 工作台…')).toBeNull();
    expect(calls('openFullWorkspace')).toEqual([]);
    expect(within(dialog).getByLabelText<HTMLInputElement>('密码').value).toBe('');
    expect(within(dialog).getByRole('button', { name: /使用 Google 登录/ }).hasAttribute('disabled')).toBe(false);
  });

  it('a second Google click before the view re-renders starts nothing', async () => {
    openPage('&login=1');
    hold('startGoogleSignIn');
    await renderView();
    const google = within(signInDialog()).getByRole('button', { name: /使用 Google 登录/ });
    act(() => {
      google.click();
      google.click();
    });
    expect(calls('startGoogleSignIn').length).toBe(1);
  });

  it.each(['请先登录 Veltrix 桌面版。', '无法打开工作台'])(
    'a hand-off failure %j that answers after a newer sign-in is dropped',
    async (text) => {
      bridge.fns.getAuthStatus.mockResolvedValue(SIGNED_IN);
      const handoff = hold('openFullWorkspace');
      await renderView();
      await act(async () => bridge.authHandler?.({ type: 'changed', status: { ...SIGNED_IN, email: 'bob@example.com' } }));
      await act(async () => handoff.reject(new Error(text)));
      await settle();
      expect(screen.getByText('正在打开完整的 Veltrix 工作台…')).toBeTruthy();
      expect([screen.queryByRole('dialog'), screen.queryByRole('alert')]).toEqual([null, null]);
    },
  );

  it('a signed-in event closes the dialog and hands off; an error re-enables the buttons', async () => {
    openPage('&login=1');
    await renderView();
    fireEvent.click(within(signInDialog()).getByRole('button', { name: /使用 Google 登录/ }));
    expect(within(signInDialog()).getByRole('button', { name: /使用 Google 登录/ }).hasAttribute('disabled')).toBe(true);
    await act(async () => bridge.authHandler?.({ type: 'error', message: 'Google 登录失败' }));
    expect(within(signInDialog()).getByRole('button', { name: /使用 Google 登录/ }).hasAttribute('disabled')).toBe(false);
    expect(within(signInDialog()).getByRole('alert').textContent).toBe('Google 登录失败');

    await act(async () => bridge.authHandler?.({ type: 'changed', status: SIGNED_IN }));
    await settle();
    expect(screen.getByText('正在打开完整的 Veltrix 工作台…')).toBeTruthy();
    expect(calls('openFullWorkspace').length).toBe(1);
  });
});

describe('PublicLookupForm', () => {
  const RESULT: PublicCaseLookup = {
    ok: true,
    receiptNumber: 'IOE0912345678',
    statusText: 'Case Was Received',
    statusTextZh: '已收到案件',
    statusDetail: 'We received your case.',
    statusDetailZh: '我们已收到您的案件。',
    statusCode: 'received',
    checkedAt: null,
  };

  function field() {
    return screen.getByLabelText('Receipt number') as HTMLInputElement;
  }

  it('sends nothing for a blank field', async () => {
    await renderView();
    fireEvent.change(field(), { target: { value: '   ' } });
    expect((screen.getByRole('button', { name: '查询状态' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(field().form!);
    await settle();
    expect(calls('lookupPublicCase')).toEqual([]);
  });

  it('upper-cases the text, sends it untrimmed and shows the answer with the returned number', async () => {
    let answer: (result: PublicCaseLookup) => void = () => undefined;
    bridge.fns.lookupPublicCase.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    await renderView();
    fireEvent.change(field(), { target: { value: ' ioe-0912345678 ' } });
    expect(field().value).toBe(' IOE-0912345678 ');
    fireEvent.click(screen.getByRole('button', { name: '查询状态' }));
    expect(calls('lookupPublicCase')).toEqual([[' IOE-0912345678 ']]);
    expect((screen.getByRole('button', { name: '查询中…' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(field().form!);
    expect(calls('lookupPublicCase').length).toBe(1);
    await act(async () => answer(RESULT));
    expect(field().value).toBe('IOE0912345678');
    const card = screen.getByRole('article');
    expect(within(card).getByText('已收到案件')).toBeTruthy();
    expect(within(card).getByText('Case Was Received').className).toBe('main-public-result-english');
    expect(within(card).getByText('我们已收到您的案件。')).toBeTruthy();
    expect(within(card).getByText('查询时间：暂无记录')).toBeTruthy();
    expect(within(card).getByText('仅本次查询 · 未保存 · 未开启持续监控')).toBeTruthy();
  });

  it.each<[string, Partial<PublicCaseLookup>, string, string | null, string | null]>([
    ['equal titles show no English line', { statusTextZh: 'Case Was Received' }, 'Case Was Received', null, '我们已收到您的案件。'],
    ['only an English title becomes the title', { statusTextZh: null }, 'Case Was Received', null, '我们已收到您的案件。'],
    ['no title at all', { statusTextZh: null, statusText: null }, '暂无状态文字', null, '我们已收到您的案件。'],
    ['the English detail when there is no Chinese one', { statusDetailZh: null }, '已收到案件', 'Case Was Received', 'We received your case.'],
    ['no detail line for an empty detail', { statusDetailZh: '' }, '已收到案件', 'Case Was Received', null],
  ])('result card: %s', async (_case, change, title, english, detail) => {
    bridge.fns.lookupPublicCase.mockResolvedValue({ ...RESULT, ...change });
    await renderView();
    fireEvent.change(field(), { target: { value: 'IOE0912345678' } });
    fireEvent.click(screen.getByRole('button', { name: '查询状态' }));
    await settle();
    const card = screen.getByRole('article');
    expect(card.querySelector('.main-public-result-title')?.textContent).toBe(title);
    expect(card.querySelector('.main-public-result-english')?.textContent ?? null).toBe(english);
    expect(card.querySelector('.main-public-result-detail')?.textContent ?? null).toBe(detail);
  });

  it('shows a failure under the form and clears it with the next lookup', async () => {
    failWith('lookupPublicCase', '查询过于频繁，请稍后再试。');
    await renderView();
    fireEvent.change(field(), { target: { value: 'IOE0912345678' } });
    fireEvent.click(screen.getByRole('button', { name: '查询状态' }));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('查询过于频繁，请稍后再试。');
    bridge.fns.lookupPublicCase.mockImplementation(() => new Promise(() => undefined));
    fireEvent.click(screen.getByRole('button', { name: '查询状态' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('SignInDialog', () => {
  function fill(email: string, password: string) {
    const dialog = signInDialog();
    fireEvent.change(within(dialog).getByLabelText('邮箱'), { target: { value: email } });
    fireEvent.change(within(dialog).getByLabelText('密码'), { target: { value: password } });
  }
  const fieldValue = (label: string) => (within(signInDialog()).getByLabelText(label) as HTMLInputElement).value;

  beforeEach(() => openPage('&login=1'));

  it.each([
    ['a blank e-mail', '   ', 'secret'],
    ['an empty password', 'ada@example.com', ''],
  ])('sends nothing for %s', async (_case, email, password) => {
    await renderView();
    fill(email, password);
    expect((within(signInDialog()).getByRole('button', { name: '登录' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(within(signInDialog()).getByLabelText('邮箱').closest('form')!);
    await settle();
    expect(calls('signInWithPassword')).toEqual([]);
  });

  it('sends the trimmed e-mail and the password as typed, then clears the password and hands off', async () => {
    let answer: (status: typeof SIGNED_IN) => void = () => undefined;
    bridge.fns.signInWithPassword.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    await renderView();
    fill('  ada@example.com ', ' pa ss ');
    fireEvent.click(within(signInDialog()).getByRole('button', { name: '登录' }));
    expect(calls('signInWithPassword')).toEqual([['ada@example.com', ' pa ss ']]);
    expect((within(signInDialog()).getByRole('button', { name: '正在登录…' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer(SIGNED_IN));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('正在打开完整的 Veltrix 工作台…')).toBeTruthy();
    expect(calls('openFullWorkspace').length).toBe(1);
  });

  it('keeps the e-mail and clears the password after a failure', async () => {
    failWith('signInWithPassword', '邮箱或密码不正确。');
    await renderView();
    fill('ada@example.com', 'wrong');
    fireEvent.click(within(signInDialog()).getByRole('button', { name: '登录' }));
    await settle();
    expect(within(signInDialog()).getByRole('alert').textContent).toBe('邮箱或密码不正确。');
    expect([fieldValue('邮箱'), fieldValue('密码')]).toEqual(['ada@example.com', '']);
    expect((within(signInDialog()).getByRole('button', { name: '登录' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('starts Google sign-in, shows its failure, and opens the account page without waiting', async () => {
    failWith('startGoogleSignIn', 'Google 登录只在 Veltrix 桌面版中启用。');
    failWith('openAccountPage', 'never shown');
    await renderView();
    fireEvent.click(within(signInDialog()).getByRole('button', { name: /使用 Google 登录/ }));
    await settle();
    expect(within(signInDialog()).getByRole('alert').textContent).toBe('Google 登录只在 Veltrix 桌面版中启用。');
    fireEvent.click(within(signInDialog()).getByRole('button', { name: '注册账号或找回密码' }));
    await settle();
    expect(calls('openAccountPage').length).toBe(1);
    expect(within(signInDialog()).getByRole('alert').textContent).toBe('Google 登录只在 Veltrix 桌面版中启用。');
    fireEvent.click(within(signInDialog()).getByRole('button', { name: '关闭登录' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('MainView pet switching and preferences', () => {
  const petCalls = () => bridge.log.filter((name) => name === 'showPet' || name === 'hidePet');

  it('onboarding "暂不启用" stores "disabled" and hides the pet again', async () => {
    localStorage.removeItem('veltrix.desktop.petActivation');
    await renderView();
    expect(petCalls()).toEqual(['hidePet']);
    fireEvent.click(screen.getByRole('button', { name: '暂不启用' }));
    await settle();
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('disabled');
    expect(screen.queryByRole('dialog')).toBeNull();
    // The switch's own call, then the activation reaction's.
    expect(petCalls()).toEqual(['hidePet', 'hidePet', 'hidePet']);
  });

  it('the top-bar button shows an enabled pet with one call', async () => {
    await renderView();
    expect(petCalls()).toEqual(['showPet']);
    fireEvent.click(screen.getByRole('button', { name: '显示宠物助手' }));
    await settle();
    expect(petCalls()).toEqual(['showPet', 'showPet']);
  });

  it('the settings dialog announces itself, switches the pet off, stores and sends preferences', async () => {
    await renderView();
    fireEvent.click(screen.getByRole('button', { name: '桌面助手设置' }));
    await settle();
    expect(calls('emitAssistantSettings')).toEqual([[false], [true]]);
    const dialog = screen.getByRole('dialog', { name: '桌面助手' });
    fireEvent.click(within(dialog).getByRole('button', { name: '停用桌面助手' }));
    await settle();
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('disabled');
    expect(petCalls()).toEqual(['showPet', 'hidePet', 'hidePet']);
    expect(within(dialog).getByText('桌面助手未启用')).toBeTruthy();

    fireEvent.click(within(dialog).getByRole('button', { name: /Direv/ }));
    fireEvent.change(within(dialog).getByRole('slider', { name: '宠物大小' }), { target: { value: '124' } });
    expect(calls('emitPetPreferences')).toEqual([[{ petId: 'direv', scale: 1 }], [{ petId: 'direv', scale: 1.24 }]]);
    expect([localStorage.getItem('veltrix.desktop.petId'), localStorage.getItem('veltrix.desktop.petScale')]).toEqual(['direv', '1.24']);

    fireEvent.click(within(dialog).getByRole('button', { name: '关闭桌面助手设置' }));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(calls('emitAssistantSettings').at(-1)).toEqual([false]);
  });
});

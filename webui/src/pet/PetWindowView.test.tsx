import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthStatus, CaseSyncSummary } from '../bridge/records';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { PetWindowView } from './PetWindowView';

const SNAPSHOT_KEY = 'veltrix.desktop.syncSnapshot.v1';
const START = new Date('2026-12-16T10:00:00.000Z');

let fake: FakeShell | null = null;

beforeAll(async () => {
  // Loaded once up front, so that the bridge's lazy loads need no real time.
  await Promise.all([import('../shell/core'), import('../shell/event'), import('../shell/window')]);
});

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  vi.setSystemTime(START);
  document.documentElement.dataset.window = 'pet';
});

afterEach(() => {
  cleanup();
  fake?.uninstall();
  fake = null;
  vi.useRealTimers();
});

async function settle(ms = 0) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

function summary(...cases: [string, string][]): CaseSyncSummary {
  return { cases: cases.map(([key, fingerprint]) => ({ key, fingerprint })), caseCount: cases.length, limitReached: false };
}

function storeSnapshot(...cases: [string, string][]) {
  localStorage.setItem(
    SNAPSHOT_KEY,
    JSON.stringify({ version: 1, ...summary(...cases), syncedAt: '2026-12-16T09:00:00.000Z' }),
  );
}

/** A command answer the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function shell({ signedIn = true, sync = () => summary(['A', 'a1']) as unknown } = {}) {
  fake = installFakeShell('pet');
  fake.answer('get_auth_status', () => ({ authenticated: signedIn, email: null, displayName: null }));
  fake.answer('sync_cases', sync);
  fake.answer('shell:window|outer_size', () => ({ width: 360, height: 170 }));
  fake.answer('shell:window|scale_factor', () => 1);
  fake.answer('shell:window|current_monitor', () => null);
  return fake;
}

const storedCases = () => JSON.parse(localStorage.getItem(SNAPSHOT_KEY) ?? 'null')?.cases ?? null;
const count = (name: string) => fake!.calls.filter((c) => c.name === name).length;
const view = () => document.querySelector<HTMLElement>('.desktop-shell')!;
const petState = () => document.querySelector('.presence-dot')!.className.replace('presence-dot presence-dot--', '');
const notice = () => document.querySelector('.transient-notice');
const pill = () => document.querySelector('.unread-pill');
const SIGNED_OUT: AuthStatus = { authenticated: false, email: null, displayName: null };
const signedIn = (email: string | null = null): AuthStatus => ({ authenticated: true, email, displayName: null });

type HeldSync = ReturnType<typeof deferred<CaseSyncSummary>>;

/** A signed-in shell whose syncs answer only when the test settles them, in call order. */
function heldSyncs() {
  const answers: HeldSync[] = [];
  shell({
    sync: () => {
      const answer = deferred<CaseSyncSummary>();
      answers.push(answer);
      return answer.promise;
    },
  });
  return answers;
}

describe('PetWindowView outside the shell', () => {
  it('stays in demo mode and still follows the pet preferences', async () => {
    localStorage.setItem('veltrix.desktop.petId', 'dorur');
    render(<PetWindowView />);
    await settle(400_000);
    expect(view().dataset.mode).toBe('demo');
    expect(petState()).toBe('idle');
    expect(screen.getByRole('img').getAttribute('aria-label')).toMatch(/^Dorur pet state: idle/);
    expect(view().style.getPropertyValue('--pet-scale')).toBe('1');
    expect(view().style.getPropertyValue('--pet-render-scale')).toBe('0.5');

    act(() => {
      window.dispatchEvent(new CustomEvent('veltrix:pet-preferences', { detail: { petId: 'nobody', scale: 1.237 } }));
    });
    expect(screen.getByRole('img').getAttribute('aria-label')).toMatch(/^Dorur/);
    expect(view().style.getPropertyValue('--pet-scale')).toBe('1.24');
    act(() => {
      window.dispatchEvent(new CustomEvent('veltrix:pet-preferences', { detail: { petId: 'direv', scale: 9 } }));
    });
    expect(screen.getByRole('img').getAttribute('aria-label')).toMatch(/^Direv/);
    expect(view().style.getPropertyValue('--pet-scale')).toBe('1.4');
  });
});

describe('PetWindowView in the shell', () => {
  it('beats every 10 s and syncs at once when signed in, then every 300 s, one sync at a time', async () => {
    const answers = heldSyncs();
    render(<PetWindowView />);
    await settle();
    expect(count('pet_heartbeat')).toBe(1);
    expect(count('sync_cases')).toBe(1);
    expect(petState()).toBe('syncing');

    // A tick while the first sync still runs is dropped.
    await settle(300_000);
    expect(count('sync_cases')).toBe(1);
    expect(count('pet_heartbeat')).toBe(31);
    answers[0].resolve(summary(['A', 'a1']));
    await settle();
    expect(view().dataset.mode).toBe('live');
    await settle(299_999);
    expect(count('sync_cases')).toBe(1);
    await settle(1);
    expect(count('sync_cases')).toBe(2);
  });

  it('shows the change notice for 6 s and the unread badge until the main program is opened', async () => {
    storeSnapshot(['A', 'a1'], ['B', 'b1']);
    shell({ sync: () => summary(['A', 'a2'], ['B', 'b1']) });
    render(<PetWindowView />);
    await settle();
    expect(view().dataset.mode).toBe('live');
    expect(notice()?.textContent).toBe('1 个案件状态更新');
    expect(notice()?.className).toBe('transient-notice transient-notice--update');
    expect(pill()?.textContent).toBe('1');
    expect(pill()?.getAttribute('aria-label')).toBe('在 Veltrix 中查看 1 条提醒');
    expect(petState()).toBe('changed');
    expect(JSON.parse(localStorage.getItem(SNAPSHOT_KEY)!).cases[0]).toEqual({ key: 'A', fingerprint: 'a2' });
    await settle(5_999);
    expect(notice()).not.toBeNull();
    await settle(1);
    expect(notice()).toBeNull();

    fireEvent.click(pill()!);
    await settle();
    expect(count('open_veltrix')).toBe(1);
    expect(pill()).toBeNull();
    expect(petState()).toBe('idle');
  });

  it.each([
    ['signed out at mount', () => shell({ signedIn: false }), 'demo', 'idle', null],
    [
      'the status cannot be read',
      () => shell().answer('get_auth_status', () => Promise.reject(new Error('no keyring'))),
      'error',
      'error',
      'Veltrix 登录状态需要处理',
    ],
    ['a sync that fails', () => shell({ sync: () => Promise.reject(new Error('offline')) }), 'error', 'error', '桌面同步暂时中断'],
  ])('%s', async (_name, install, mode, state, message) => {
    install();
    render(<PetWindowView />);
    await settle();
    expect(view().dataset.mode).toBe(mode);
    expect(petState()).toBe(state);
    expect(notice()?.textContent ?? null).toBe(message);
  });

  it('recovers from a failed sync, forgets the feed on sign-out, and flags a sign-in error', async () => {
    let fail = true;
    storeSnapshot(['A', 'a1']);
    shell({ sync: () => (fail ? Promise.reject(new Error('offline')) : summary(['A', 'a1'])) });
    render(<PetWindowView />);
    await settle();
    expect(pill()?.textContent).toBe('1');
    expect(localStorage.getItem(SNAPSHOT_KEY)).not.toBeNull();

    fail = false;
    await settle(300_000);
    expect(view().dataset.mode).toBe('live');
    expect(pill()).toBeNull();

    fake!.deliver('veltrix://auth-changed', { authenticated: false, email: null, displayName: null });
    await settle();
    expect(view().dataset.mode).toBe('demo');
    expect(localStorage.getItem(SNAPSHOT_KEY)).toBeNull();
    await settle(600_000);
    expect(count('sync_cases')).toBe(2);

    fake!.deliver('veltrix://auth-error', 'refresh failed');
    await settle();
    expect(view().dataset.mode).toBe('error');
    expect(notice()?.className).toBe('transient-notice transient-notice--attention');
    expect(notice()?.textContent).toBe('Veltrix 登录状态需要处理');
  });

  it('handles the tray commands; quiet mode toggles against the real clock', async () => {
    shell({ signedIn: false });
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://tray-command', 'enable');
    await settle();
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('enabled');

    fake!.deliver('veltrix://tray-command', 'toggle-quiet');
    await settle();
    expect(petState()).toBe('quiet');
    expect(localStorage.getItem('veltrix.desktop.quietUntil')).toBe('2026-12-16T10:30:00.000Z');
    fake!.deliver('veltrix://auth-error', 'x');
    await settle();
    expect(petState()).toBe('quiet');
    expect(notice()?.textContent).toBe('Veltrix 登录状态需要处理');
    fake!.deliver('veltrix://tray-command', 'toggle-quiet');
    await settle();
    expect(petState()).toBe('error');
    expect(localStorage.getItem('veltrix.desktop.quietUntil')).toBeNull();

    // The period ran out by the real clock, before the view's clock ticked.
    fake!.deliver('veltrix://tray-command', 'toggle-quiet');
    await settle();
    vi.setSystemTime(new Date(START.getTime() + 31 * 60_000));
    fake!.deliver('veltrix://tray-command', 'toggle-quiet');
    await settle();
    expect(localStorage.getItem('veltrix.desktop.quietUntil')).toBe('2026-12-16T11:01:00.000Z');

    fake!.deliver('veltrix://tray-command', 'show');
    fake!.deliver('veltrix://tray-command', 'unknown');
    await settle();
    expect(count('open_veltrix')).toBe(1);
    fake!.deliver('veltrix://tray-command', 'disable');
    await settle();
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('disabled');
    expect(count('shell:window|hide')).toBe(1);
  });

  it('keeps a stored quiet end in the past without quieting the pet', async () => {
    localStorage.setItem('veltrix.desktop.quietUntil', '2026-12-16T09:00:00.000Z');
    shell({ signedIn: false });
    render(<PetWindowView />);
    await settle(60_000);
    expect(petState()).toBe('idle');
    expect(localStorage.getItem('veltrix.desktop.quietUntil')).toBe('2026-12-16T09:00:00.000Z');
  });

  it('opens the chat on a single click, the main program on a double click', async () => {
    shell({ signedIn: false });
    render(<PetWindowView />);
    await settle();
    const button = screen.getByLabelText('单击询问 Veltrix，双击打开主程序；拖动可移动宠物');
    fireEvent.click(button, { detail: 1 });
    await settle(259);
    expect(count('show_assistant_chat')).toBe(0);
    await settle(1);
    expect(count('show_assistant_chat')).toBe(1);

    fireEvent.click(button, { detail: 1 });
    await settle(120);
    fireEvent.click(button, { detail: 2 });
    fireEvent.doubleClick(button, { detail: 2 });
    await settle(1000);
    expect(count('show_assistant_chat')).toBe(1);
    expect(count('open_veltrix')).toBe(1);

    fake!.answer('show_assistant_chat', () => Promise.reject(new Error('no window')));
    fireEvent.click(button, { detail: 1 });
    await settle(260);
    expect(notice()?.textContent).toBe('AI 助手暂时无法打开，请重试');
  });

  it('reports the hit regions after sizing the window, pet button first, and only for the latest change', async () => {
    storeSnapshot(['A', 'a1']);
    shell({ sync: () => summary(['A', 'a2']) });
    render(<PetWindowView />);
    await settle(100);
    await settle(100);
    const reports = () => fake!.calls.filter((c) => c.name === 'set_pet_hit_regions').map((c) => (c.args.rects as unknown[]).length);
    expect(reports().at(-1)).toBe(3);
    const names = fake!.calls.map((c) => c.name);
    expect(names.lastIndexOf('set_pet_hit_regions')).toBeGreaterThan(names.lastIndexOf('shell:window|current_monitor'));

    const before = reports().length;
    act(() => {
      for (const scale of [0.8, 0.9, 1.2]) {
        window.dispatchEvent(new CustomEvent('veltrix:pet-preferences', { detail: { petId: 'zodod', scale } }));
      }
    });
    await settle(100);
    await settle(100);
    expect(reports().length).toBe(before + 1);
    expect(fake!.calls.filter((c) => c.name === 'shell:window|set_size').at(-1)?.args).toEqual({ width: 360, height: 191 });

    await settle(6_000);
    await settle(100);
    expect(reports().at(-1)).toBe(2);
  });
});

describe('PetWindowView and changes of the sign-in', () => {
  it.each([
    ['succeeds', (answer: HeldSync) => answer.resolve(summary(['A', 'a2']))],
    ['fails', (answer: HeldSync) => answer.reject(new Error('offline'))],
  ])('a sync that %s after a sign-out leaves nothing of the old account', async (_outcome, settleSync) => {
    storeSnapshot(['A', 'a1']);
    const answers = heldSyncs();
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://auth-changed', SIGNED_OUT);
    await settle();
    settleSync(answers[0]);
    await settle();
    expect(localStorage.getItem(SNAPSHOT_KEY)).toBeNull();
    expect(view().dataset.mode).toBe('demo');
    expect(notice()).toBeNull();
    expect(pill()).toBeNull();
    expect(petState()).toBe('idle');
  });

  it('a sign-out and a new sign-in during one sync: the new account syncs at once and only its answer counts', async () => {
    storeSnapshot(['A', 'a1']);
    const answers = heldSyncs();
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://auth-changed', SIGNED_OUT);
    fake!.deliver('veltrix://auth-changed', signedIn('b@example.org'));
    await settle();
    expect(count('sync_cases')).toBe(2);
    answers[0].resolve(summary(['A', 'a2']));
    await settle();
    expect(localStorage.getItem(SNAPSHOT_KEY)).toBeNull();
    expect(petState()).toBe('syncing');
    answers[1].resolve(summary(['B', 'b1']));
    await settle();
    expect(JSON.parse(localStorage.getItem(SNAPSHOT_KEY)!).cases).toEqual([{ key: 'B', fingerprint: 'b1' }]);
    expect(view().dataset.mode).toBe('live');
    expect([notice(), pill()]).toEqual([null, null]);
    await settle(300_000);
    expect(count('sync_cases')).toBe(3);
  });

  // Signed in as A at mount, with A's feed and one sync of A's held; then
  // another account signs in without a sign-out before it. Case S is in both
  // accounts' lists.
  it('a sign-in as another account drops the answer of the sync before it and syncs at once', async () => {
    storeSnapshot(['S', 's1']);
    const answers = heldSyncs();
    fake!.answer('get_auth_status', () => signedIn('a@example.org'));
    render(<PetWindowView />);
    await settle();
    answers[0].resolve(summary(['S', 's2']));
    await settle(300_000);
    expect([pill()?.textContent, count('sync_cases')]).toEqual(['1', 2]);

    fake!.deliver('veltrix://auth-changed', signedIn('b@example.org'));
    await settle();
    expect(count('sync_cases')).toBe(3);
    expect(storedCases()).toBeNull();
    answers[1].resolve(summary(['A', 'a1'], ['S', 's9']));
    await settle();
    expect(storedCases()).toBeNull();
    expect([notice(), petState()]).toEqual([null, 'syncing']);

    // A's snapshot and feed went with A: B's first sync only records a baseline.
    answers[2].resolve(summary(['S', 's3']));
    await settle();
    expect(storedCases()).toEqual([{ key: 'S', fingerprint: 's3' }]);
    expect(view().dataset.mode).toBe('live');
    expect([notice(), pill()]).toEqual([null, null]);
    await settle(299_999);
    expect(count('sync_cases')).toBe(3);
    await settle(1);
    expect(count('sync_cases')).toBe(4);
  });

  it.each([
    ['with the same e-mail', 'a@example.org'],
    ['with the e-mail in other letters and white space', ' A@Example.ORG\u3000'],
  ])('the same account signing in again %s keeps its snapshot, feed and sync in flight', async (_case, email) => {
    storeSnapshot(['S', 's1']);
    const answers = heldSyncs();
    fake!.answer('get_auth_status', () => signedIn('a@example.org'));
    render(<PetWindowView />);
    await settle();
    expect([count('sync_cases'), petState()]).toEqual([1, 'syncing']);

    // During the sync: it goes on, none starts beside it, the pet stops showing it.
    fake!.deliver('veltrix://auth-changed', signedIn(email));
    await settle();
    expect([count('sync_cases'), petState()]).toEqual([1, 'idle']);
    answers[0].resolve(summary(['S', 's2']));
    await settle();
    expect(storedCases()).toEqual([{ key: 'S', fingerprint: 's2' }]);
    expect([notice()?.textContent, pill()?.textContent, view().dataset.mode]).toEqual(['1 个案件状态更新', '1', 'live']);

    // With no sync in flight it starts one at once; the feed and the notice stay.
    fake!.deliver('veltrix://auth-changed', signedIn(email));
    await settle();
    expect(count('sync_cases')).toBe(2);
    expect([storedCases(), notice()?.textContent, pill()?.textContent]).toEqual([[{ key: 'S', fingerprint: 's2' }], '1 个案件状态更新', '1']);
    answers[1].resolve(summary(['S', 's3']));
    await settle();
    expect(pill()?.textContent).toBe('2');

    // The periodic sync keeps the beat of the sign-in at mount.
    await settle(299_999);
    expect(count('sync_cases')).toBe(2);
    await settle(1);
    expect(count('sync_cases')).toBe(3);
  });

  it.each([
    ['a sign-out', SIGNED_OUT],
    ['a sign-in as another account', signedIn('b@example.org')],
    ['a sign-in without an e-mail', signedIn(null)],
  ])("A's notice goes with the feed at %s", async (_case, status) => {
    storeSnapshot(['S', 's1']);
    shell({ sync: () => summary(['S', 's2']) }).answer('get_auth_status', () => signedIn('a@example.org'));
    render(<PetWindowView />);
    await settle();
    expect([notice()?.textContent, pill()?.textContent]).toEqual(['1 个案件状态更新', '1']);
    fake!.deliver('veltrix://auth-changed', status);
    await settle();
    expect([notice(), pill()]).toEqual([null, null]);
  });

  it.each([
    ['a sign-in event wins over a late signed-out answer', true, false, 'live', 2],
    ['a sign-out event wins over a late signed-in answer', false, true, 'demo', 0],
  ])('at mount, %s', async (_case, eventSignedIn, answerSignedIn, mode, syncs) => {
    const status = deferred<AuthStatus>();
    shell().answer('get_auth_status', () => status.promise);
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://auth-changed', eventSignedIn ? signedIn() : SIGNED_OUT);
    await settle();
    status.resolve(answerSignedIn ? signedIn() : SIGNED_OUT);
    await settle();
    expect(view().dataset.mode).toBe(mode);
    await settle(300_000);
    expect(count('sync_cases')).toBe(syncs);
  });

  it('at mount, a failed status read that answers after a sign-in event is dropped', async () => {
    const status = deferred<AuthStatus>();
    shell().answer('get_auth_status', () => status.promise);
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://auth-changed', signedIn());
    await settle();
    status.reject(new Error('no keyring'));
    await settle();
    expect(view().dataset.mode).toBe('live');
    expect(notice()).toBeNull();
  });
});

describe('PetWindowView timers and notices', () => {
  it('ends quiet mode at the first clock tick after its end', async () => {
    shell({ signedIn: false });
    render(<PetWindowView />);
    await settle(10_000);
    fake!.deliver('veltrix://tray-command', 'toggle-quiet');
    await settle();
    expect(petState()).toBe('quiet');
    // The period ends 30 min 10 s after mount; the clock ticks every 30 s from mount.
    await settle(1_819_999);
    expect(petState()).toBe('quiet');
    await settle(1);
    expect(petState()).toBe('idle');
  });

  it('a newer notice takes the place of the old one for a full 6 s', async () => {
    shell({ signedIn: false, sync: () => Promise.reject(new Error('offline')) });
    render(<PetWindowView />);
    await settle();
    fake!.deliver('veltrix://auth-error', 'refresh failed');
    await settle(4_000);
    fake!.deliver('veltrix://auth-changed', signedIn());
    await settle();
    expect(notice()?.textContent).toBe('桌面同步暂时中断');
    await settle(5_999);
    expect(notice()?.textContent).toBe('桌面同步暂时中断');
    await settle(1);
    expect(notice()).toBeNull();
  });

  it('a click on the notice opens the main program and marks the feed read', async () => {
    shell({ sync: () => Promise.reject(new Error('offline')) });
    render(<PetWindowView />);
    await settle();
    expect(pill()?.textContent).toBe('1');
    fireEvent.click(notice()!);
    await settle();
    expect(count('open_veltrix')).toBe(1);
    expect([notice(), pill()]).toEqual([null, null]);
  });

  it('a storage failure while applying a sync counts as a failed sync', async () => {
    storeSnapshot(['A', 'a1']);
    shell({ sync: () => summary(['A', 'a2']) });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation((key) => {
      if (key === SNAPSHOT_KEY) throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      render(<PetWindowView />);
      await settle();
    } finally {
      setItem.mockRestore();
    }
    expect(view().dataset.mode).toBe('error');
    expect(notice()?.textContent).toBe('桌面同步暂时中断');
    expect(pill()?.getAttribute('aria-label')).toBe('在 Veltrix 中查看 1 条提醒');
    expect(petState()).toBe('error');
  });

  it('unmounting stops the heartbeat, the periodic sync and the notice timer', async () => {
    shell({ sync: () => Promise.reject(new Error('offline')) });
    const { unmount } = render(<PetWindowView />);
    await settle(200);
    expect(notice()).not.toBeNull();
    unmount();
    // Only a frame that the unmount asked for is left, and it runs out at once.
    await settle(100);
    expect(vi.getTimerCount()).toBe(0);
    const before = [count('pet_heartbeat'), count('sync_cases')];
    await settle(600_000);
    expect([count('pet_heartbeat'), count('sync_cases')]).toEqual(before);
  });
});

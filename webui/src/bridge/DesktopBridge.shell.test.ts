// The bridge inside the desktop shell, against a fake injected object.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';

vi.mock('./petWindowSize', () => ({ applyPetWindowSize: vi.fn() }));

type Bridge = typeof import('./DesktopBridge');

let fake: FakeShell;
let bridge: Bridge;

beforeEach(async () => {
  vi.resetModules();
  fake = installFakeShell('pet');
  bridge = await import('./DesktopBridge');
});

afterEach(() => fake.uninstall());

const windowCalls = () => fake.calls.filter((c) => c.name.startsWith('shell:window|'));

describe('commands', () => {
  it('is the desktop shell', () => {
    expect(bridge.isDesktopShell()).toBe(true);
  });

  it.each<[string, (b: Bridge) => Promise<unknown>, string, Record<string, unknown>]>([
    ['openMainWindow', (b) => b.openMainWindow(), 'open_veltrix', {}],
    ['openFullWorkspace', (b) => b.openFullWorkspace(), 'open_full_veltrix', {}],
    ['openAccountPage', (b) => b.openAccountPage(), 'open_veltrix_auth', {}],
    ['showPet', (b) => b.showPet(), 'show_pet', {}],
    ['hidePet', (b) => b.hidePet(), 'hide_pet', {}],
    ['sendPetHeartbeat', (b) => b.sendPetHeartbeat(), 'pet_heartbeat', {}],
    ['setPetHitRegions', (b) => b.setPetHitRegions([{ x: 1.5, y: 2, width: 96, height: 104 }]), 'set_pet_hit_regions', { rects: [{ x: 1.5, y: 2, width: 96, height: 104 }] }],
    ['startGoogleSignIn', (b) => b.startGoogleSignIn(), 'start_google_sign_in', {}],
    ['showAssistantChat', (b) => b.showAssistantChat(), 'show_assistant_chat', {}],
  ])('%s runs %s and resolves with nothing', async (_fn, call, name, args) => {
    fake.answer(name, () => null);
    await expect(call(bridge)).resolves.toBeUndefined();
    expect(fake.calls).toEqual([{ name, args }]);
  });

  it.each<[string, (b: Bridge) => Promise<unknown>, string, Record<string, unknown>]>([
    ['getAuthStatus', (b) => b.getAuthStatus(), 'get_auth_status', {}],
    ['signInWithPassword', (b) => b.signInWithPassword('ana@example.org', 'pw'), 'sign_in_with_password', { email: 'ana@example.org', password: 'pw' }],
    ['syncCases', (b) => b.syncCases(), 'sync_cases', {}],
    ['lookupPublicCase', (b) => b.lookupPublicCase('IOE0912345678'), 'lookup_public_case', { receiptNumber: 'IOE0912345678' }],
    ['loadAssistantChat', (b) => b.loadAssistantChat(), 'load_assistant_chat', {}],
    ['sendAssistantChatMessage', (b) => b.sendAssistantChatMessage('status?'), 'send_assistant_chat_message', { question: 'status?' }],
  ])('%s runs %s and resolves with its answer', async (_fn, call, name, args) => {
    const answer = { answer: name };
    fake.answer(name, () => answer);
    await expect(call(bridge)).resolves.toBe(answer);
    expect(fake.calls).toEqual([{ name, args }]);
  });

  it('passes a rejected command on unchanged', async () => {
    const failure = new Error('登录状态已失效，请重新登录。');
    fake.answer('sync_cases', () => Promise.reject(failure));
    await expect(bridge.syncCases()).rejects.toBe(failure);
  });

  it('does not fall back to the browser for the service pages', async () => {
    const open = vi.spyOn(window, 'open');
    await bridge.openMainWindow();
    await bridge.openAccountPage();
    expect(open).not.toHaveBeenCalled();
  });
});

describe('the current window', () => {
  it('hides the pet window and reports it', async () => {
    await expect(bridge.hidePetWindow()).resolves.toBe(true);
    expect(fake.calls).toEqual([{ name: 'shell:window|hide', args: {} }]);
  });

  it('hides the chat window', async () => {
    await expect(bridge.hideChatWindow()).resolves.toBeUndefined();
    expect(fake.calls).toEqual([{ name: 'shell:window|hide', args: {} }]);
  });

  it.each<[unknown, unknown, { x: number; y: number } | null]>([
    [0.4, -0.4, null],
    ['left', 3, { x: 500, y: 303 }],
    [-2.5, 0, { x: 498, y: 300 }],
    [2.5, Number.NaN, { x: 503, y: 300 }],
    [-0.5, 0.5, { x: 500, y: 301 }],
    [Number.POSITIVE_INFINITY, 7.6, { x: 500, y: 308 }],
    [Number.NaN, undefined, null],
    [0, 0, null],
  ])('moving by (%s, %s) ends at %o', async (dx, dy, end) => {
    await bridge.moveCurrentWindowBy(dx as number, dy as number);
    if (end === null) {
      expect(windowCalls()).toEqual([]);
    } else {
      expect(windowCalls()).toEqual([
        { name: 'shell:window|outer_position', args: {} },
        { name: 'shell:window|set_position', args: end },
      ]);
    }
  });

  it('runs a burst of moves one after another, each from the latest position', async () => {
    let inFlight = 0;
    let overlapped = false;
    fake.answer('shell:window|outer_position', async () => {
      inFlight++;
      if (inFlight > 1) overlapped = true;
      await new Promise((resolve) => setTimeout(resolve, 5));
      return { ...fake.position };
    });
    fake.answer('shell:window|set_position', async (args) => {
      await new Promise((resolve) => setTimeout(resolve, 1));
      fake.position = { x: args.x as number, y: args.y as number };
      inFlight--;
      return null;
    });
    await Promise.all([bridge.moveCurrentWindowBy(1, 0), bridge.moveCurrentWindowBy(1, -2), bridge.moveCurrentWindowBy(-3, 1.2)]);
    expect(fake.position).toEqual({ x: 499, y: 299 });
    expect(overlapped).toBe(false);
  });

  it('rejects a failed move with its own error and still runs the next one', async () => {
    const failure = new Error('window gone');
    let reads = 0;
    fake.answer('shell:window|outer_position', () => {
      reads++;
      if (reads === 1) throw failure;
      return { ...fake.position };
    });
    const first = bridge.moveCurrentWindowBy(10, 0);
    const second = bridge.moveCurrentWindowBy(0, 4);
    await expect(first).rejects.toBe(failure);
    await expect(second).resolves.toBeUndefined();
    expect(fake.position).toEqual({ x: 500, y: 304 });
  });
});

describe('pet window resizes', () => {
  it('queue the sizing operation, each caller getting its own outcome', async () => {
    const { applyPetWindowSize } = await import('./petWindowSize');
    const order: string[] = [];
    const failure = new Error('no monitor');
    vi.mocked(applyPetWindowSize).mockImplementation(async (scale: number) => {
      order.push(`start ${scale}`);
      await new Promise((resolve) => setTimeout(resolve, 3));
      order.push(`end ${scale}`);
      if (scale === 0.6) throw failure;
    });
    const results = await Promise.allSettled([bridge.resizePetWindow(1), bridge.resizePetWindow(0.6), bridge.resizePetWindow(1.4)]);
    expect(order).toEqual(['start 1', 'end 1', 'start 0.6', 'end 0.6', 'start 1.4', 'end 1.4']);
    expect(results).toEqual([
      { status: 'fulfilled', value: undefined },
      { status: 'rejected', reason: failure },
      { status: 'fulfilled', value: undefined },
    ]);
  });

  it('do not wait for moves', async () => {
    const { applyPetWindowSize } = await import('./petWindowSize');
    vi.mocked(applyPetWindowSize).mockResolvedValue(undefined);
    fake.answer('shell:window|outer_position', () => new Promise(() => undefined));
    void bridge.moveCurrentWindowBy(5, 5);
    await expect(bridge.resizePetWindow(1.2)).resolves.toBeUndefined();
    expect(applyPetWindowSize).toHaveBeenCalledWith(1.2);
  });
});

describe('events sent by the page', () => {
  it.each<[string, (b: Bridge) => Promise<void>, string, string, unknown]>([
    ['emitPetPreferences', (b) => b.emitPetPreferences({ petId: 'zevevor', scale: 1.1 }), 'veltrix:pet-preferences', 'veltrix://pet-preferences', { petId: 'zevevor', scale: 1.1 }],
    ['emitAssistantSettings', (b) => b.emitAssistantSettings(false), 'veltrix:assistant-settings', 'veltrix://assistant-settings', false],
  ])('%s dispatches the page event, then emits to all windows', async (_fn, emit, pageEvent, shellEvent, value) => {
    const log: string[] = [];
    const heard = (event: Event) => log.push(`page ${JSON.stringify((event as CustomEvent).detail)}`);
    window.addEventListener(pageEvent, heard);
    fake.answer('shell:event|emit', (args) => {
      log.push(`shell ${args.event as string} ${JSON.stringify(args.payload)}`);
      return null;
    });
    await emit(bridge);
    window.removeEventListener(pageEvent, heard);
    expect(log).toEqual([`page ${JSON.stringify(value)}`, `shell ${shellEvent} ${JSON.stringify(value)}`]);
  });
});

describe('events heard by the page', () => {
  it('hands tray commands their payload text', async () => {
    const handler = vi.fn();
    const unsubscribe = await bridge.onTrayCommand(handler);
    fake.deliver('veltrix://tray-command', 'enable');
    unsubscribe();
    fake.deliver('veltrix://tray-command', 'disable');
    expect(handler.mock.calls).toEqual([['enable']]);
    expect(fake.listeners()).toEqual([]);
  });

  it('turns both auth events into AuthEvents and drops both listeners in order', async () => {
    const handler = vi.fn();
    const unsubscribe = await bridge.onAuthEvent(handler);
    const listens = fake.calls.filter((c) => c.name === 'shell:event|listen').map((c) => c.args.event);
    expect(listens).toEqual(['veltrix://auth-changed', 'veltrix://auth-error']);
    const status = { authenticated: true, email: 'ana@example.org', displayName: 'Ana' };
    fake.deliver('veltrix://auth-changed', status);
    fake.deliver('veltrix://auth-error', 'Google 登录失败');
    expect(handler.mock.calls).toEqual([[{ type: 'changed', status }], [{ type: 'error', message: 'Google 登录失败' }]]);
    const [changed, error] = fake.listeners();
    unsubscribe();
    await Promise.resolve();
    expect(fake.calls.filter((c) => c.name === 'shell:event|unlisten').map((c) => c.args)).toEqual([
      { event: 'veltrix://auth-changed', id: changed.id },
      { event: 'veltrix://auth-error', id: error.id },
    ]);
    fake.deliver('veltrix://auth-changed', status);
    expect(handler).toHaveBeenCalledTimes(2);
  });

  it('drops the first auth listener when the second cannot be set up', async () => {
    const failure = new Error('refused');
    let listens = 0;
    fake.answer('shell:event|listen', () => {
      listens++;
      if (listens === 2) throw failure;
      return 7;
    });
    await expect(bridge.onAuthEvent(vi.fn())).rejects.toBe(failure);
    await Promise.resolve();
    expect(fake.calls.filter((c) => c.name === 'shell:event|unlisten').map((c) => c.args)).toEqual([
      { event: 'veltrix://auth-changed', id: 7 },
    ]);
  });

  it('hears pet preferences from this page and from other windows until unsubscribed', async () => {
    const handler = vi.fn();
    fake.answer('shell:event|emit', () => null);
    const unsubscribe = await bridge.onPetPreferences(handler);
    window.dispatchEvent(new CustomEvent('veltrix:pet-preferences', { detail: { petId: 'dorur', scale: 1 } }));
    fake.deliver('veltrix://pet-preferences', { petId: 'direv', scale: 1.4 });
    unsubscribe();
    window.dispatchEvent(new CustomEvent('veltrix:pet-preferences', { detail: { petId: 'zodod', scale: 1 } }));
    fake.deliver('veltrix://pet-preferences', { petId: 'zodod', scale: 1 });
    expect(handler.mock.calls).toEqual([[{ petId: 'dorur', scale: 1 }], [{ petId: 'direv', scale: 1.4 }]]);
    expect(fake.listeners()).toEqual([]);
  });

  it('hands the whole chat-opened event to its handler', async () => {
    const handler = vi.fn();
    await bridge.onAssistantChatOpened(handler);
    fake.deliver('veltrix://assistant-chat-opened', null);
    const [listener] = fake.listeners();
    expect(handler.mock.calls).toEqual([[{ event: 'veltrix://assistant-chat-opened', id: listener.id, payload: null }]]);
  });
});

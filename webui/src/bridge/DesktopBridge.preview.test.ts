// The bridge in an ordinary browser: fixed fallbacks, nothing reaches a shell.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./browserNavigation', () => ({ openInNewTab: vi.fn(), navigateTo: vi.fn() }));
vi.mock('./petWindowSize', () => ({ applyPetWindowSize: vi.fn(async () => undefined) }));

import * as bridge from './DesktopBridge';
import { navigateTo, openInNewTab } from './browserNavigation';
import { applyPetWindowSize } from './petWindowSize';

describe('DesktopBridge outside the desktop shell', () => {
  beforeEach(() => {
    delete window.__APP_SHELL__;
    vi.mocked(openInNewTab).mockClear();
    vi.mocked(navigateTo).mockClear();
  });

  it('is not the desktop shell', () => {
    expect(bridge.isDesktopShell()).toBe(false);
  });

  it.each([
    ['signInWithPassword', () => bridge.signInWithPassword('a@b.c', 'secret'), '真实账号登录只在 Veltrix 桌面版中启用。'],
    ['startGoogleSignIn', () => bridge.startGoogleSignIn(), 'Google 登录只在 Veltrix 桌面版中启用。'],
    ['syncCases', () => bridge.syncCases(), '真实同步只能在 Veltrix 桌面版中运行。'],
    ['lookupPublicCase', () => bridge.lookupPublicCase('IOE0123456789'), '浏览器预览不执行真实查询；请安装 Veltrix 桌面版。'],
    ['loadAssistantChat', () => bridge.loadAssistantChat(), '真实 AI 对话只在 Veltrix 桌面版中启用。'],
    ['sendAssistantChatMessage', () => bridge.sendAssistantChatMessage('hello'), '真实 AI 对话只在 Veltrix 桌面版中启用。'],
  ])('%s fails with its fixed text', async (_name, call, text) => {
    const failure = await call().then(
      () => null,
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });

  it('answers the signed-out status', async () => {
    await expect(bridge.getAuthStatus()).resolves.toEqual({ authenticated: false, email: null, displayName: null });
  });

  it('does nothing for the window and pet operations', async () => {
    await expect(bridge.showPet()).resolves.toBeUndefined();
    await expect(bridge.hidePet()).resolves.toBeUndefined();
    await expect(bridge.sendPetHeartbeat()).resolves.toBeUndefined();
    await expect(bridge.setPetHitRegions([{ x: 1, y: 2, width: 3, height: 4 }])).resolves.toBeUndefined();
    await expect(bridge.hideChatWindow()).resolves.toBeUndefined();
    await expect(bridge.moveCurrentWindowBy(10, 10)).resolves.toBeUndefined();
    await expect(bridge.resizePetWindow(1.2)).resolves.toBeUndefined();
    await expect(bridge.hidePetWindow()).resolves.toBe(false);
    expect(applyPetWindowSize).not.toHaveBeenCalled();
  });

  it('opens the service pages in the browser', async () => {
    await bridge.openMainWindow();
    await bridge.openAccountPage();
    await bridge.openFullWorkspace();
    expect(vi.mocked(openInNewTab).mock.calls).toEqual([
      ['https://service.veltrix.invalid/dashboard'],
      ['https://service.veltrix.invalid/auth'],
    ]);
    expect(navigateTo).toHaveBeenCalledWith('https://service.veltrix.invalid/dashboard');
  });

  it('asks for the chat with a page event without detail', async () => {
    const heard = vi.fn();
    window.addEventListener('veltrix:open-assistant-chat', heard);
    await bridge.showAssistantChat();
    window.removeEventListener('veltrix:open-assistant-chat', heard);
    expect(heard).toHaveBeenCalledTimes(1);
    expect((heard.mock.calls[0][0] as CustomEvent).detail).toBeNull();
  });

  it.each([
    ['emitPetPreferences', 'veltrix:pet-preferences', () => bridge.emitPetPreferences({ petId: 'dorur', scale: 1.2 }), { petId: 'dorur', scale: 1.2 }],
    ['emitAssistantSettings', 'veltrix:assistant-settings', () => bridge.emitAssistantSettings(true), true],
  ])('%s dispatches the page event only', async (_name, eventName, emit, detail) => {
    const heard = vi.fn();
    window.addEventListener(eventName, heard);
    await emit();
    window.removeEventListener(eventName, heard);
    expect(heard).toHaveBeenCalledTimes(1);
    expect((heard.mock.calls[0][0] as CustomEvent).detail).toEqual(detail);
  });

  it('gives subscriptions that can be dropped safely', async () => {
    const handler = vi.fn();
    for (const subscribe of [bridge.onTrayCommand, bridge.onAuthEvent, bridge.onAssistantChatOpened]) {
      const unsubscribe = await subscribe(handler);
      expect(() => unsubscribe()).not.toThrow();
      expect(() => unsubscribe()).not.toThrow();
    }
    expect(handler).not.toHaveBeenCalled();
  });

  it('hears pet preferences of this page until unsubscribed', async () => {
    const handler = vi.fn();
    const unsubscribe = await bridge.onPetPreferences(handler);
    await bridge.emitPetPreferences({ petId: 'direv', scale: 0.8 });
    unsubscribe();
    await bridge.emitPetPreferences({ petId: 'zodod', scale: 1 });
    expect(handler.mock.calls).toEqual([[{ petId: 'direv', scale: 0.8 }]]);
  });
});

describe('opening the service pages', () => {
  afterEach(() => vi.doUnmock('./browserNavigation'));

  it('opens a new tab without opener or referrer', async () => {
    const real = await vi.importActual<typeof import('./browserNavigation')>('./browserNavigation');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    real.openInNewTab('https://service.veltrix.invalid/auth');
    expect(open).toHaveBeenCalledWith('https://service.veltrix.invalid/auth', '_blank', 'noopener,noreferrer');
  });
});

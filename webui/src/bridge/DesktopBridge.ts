// The pages' one way to the native side: program commands, events and the
// page's own window. Outside the desktop shell (the pages opened in a
// browser) every function falls back to a fixed behaviour.
import { isShellPresent } from '../shell/presence';
import type { ShellEvent, UnlistenFn } from '../shell/event';
import { navigateTo, openInNewTab } from './browserNavigation';
import { createOperationChain } from './operationChain';
import { applyPetWindowSize } from './petWindowSize';
import {
  ASSISTANT_UNAVAILABLE,
  GOOGLE_SIGN_IN_UNAVAILABLE,
  LOOKUP_UNAVAILABLE,
  PASSWORD_SIGN_IN_UNAVAILABLE,
  SYNC_UNAVAILABLE,
} from './previewMessages';
import type {
  AssistantChatReply,
  AssistantChatThread,
  AuthEvent,
  AuthStatus,
  CaseSyncSummary,
  PetHitRegionRect,
  PetPreferences,
  PublicCaseLookup,
} from './records';
import { roundDelta } from './roundDelta';
import { serviceUrl } from './serviceOrigin';

export type Unsubscribe = () => void;

export const PET_PREFERENCES_PAGE_EVENT = 'veltrix:pet-preferences';
export const ASSISTANT_SETTINGS_PAGE_EVENT = 'veltrix:assistant-settings';
export const OPEN_ASSISTANT_CHAT_PAGE_EVENT = 'veltrix:open-assistant-chat';

const TRAY_COMMAND_EVENT = 'veltrix://tray-command';
const AUTH_CHANGED_EVENT = 'veltrix://auth-changed';
const AUTH_ERROR_EVENT = 'veltrix://auth-error';
export const PET_PREFERENCES_EVENT = 'veltrix://pet-preferences';
const ASSISTANT_SETTINGS_EVENT = 'veltrix://assistant-settings';
const ASSISTANT_CHAT_OPENED_EVENT = 'veltrix://assistant-chat-opened';

const SIGNED_OUT: AuthStatus = { authenticated: false, email: null, displayName: null };
const doNothing: Unsubscribe = () => undefined;

const moveChain = createOperationChain();
const resizeChain = createOperationChain();

export function isDesktopShell(): boolean {
  return isShellPresent();
}

async function command<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const { invoke } = await import('../shell/core');
  return invoke<T>(name, args);
}

async function commandWithoutResult(name: string, args?: Record<string, unknown>): Promise<void> {
  await command(name, args);
}

async function listenTo<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const { listen } = await import('../shell/event');
  return listen<T>(event, handler);
}

async function currentWindow() {
  const { getCurrentWindow } = await import('../shell/window');
  return getCurrentWindow();
}

export async function openMainWindow(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('open_veltrix');
  openInNewTab(serviceUrl('/dashboard'));
}

export async function openFullWorkspace(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('open_full_veltrix');
  navigateTo(serviceUrl('/dashboard'));
}

export async function openAccountPage(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('open_veltrix_auth');
  openInNewTab(serviceUrl('/auth'));
}

export async function showPet(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('show_pet');
}

export async function hidePet(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('hide_pet');
}

export async function sendPetHeartbeat(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('pet_heartbeat');
}

export async function setPetHitRegions(rects: PetHitRegionRect[]): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('set_pet_hit_regions', { rects });
}

export async function getAuthStatus(): Promise<AuthStatus> {
  if (isDesktopShell()) return command<AuthStatus>('get_auth_status');
  return { ...SIGNED_OUT };
}

export async function signInWithPassword(email: string, password: string): Promise<AuthStatus> {
  if (isDesktopShell()) return command<AuthStatus>('sign_in_with_password', { email, password });
  throw new Error(PASSWORD_SIGN_IN_UNAVAILABLE);
}

export async function startGoogleSignIn(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('start_google_sign_in');
  throw new Error(GOOGLE_SIGN_IN_UNAVAILABLE);
}

export async function syncCases(): Promise<CaseSyncSummary> {
  if (isDesktopShell()) return command<CaseSyncSummary>('sync_cases');
  throw new Error(SYNC_UNAVAILABLE);
}

export async function lookupPublicCase(receiptNumber: string): Promise<PublicCaseLookup> {
  if (isDesktopShell()) return command<PublicCaseLookup>('lookup_public_case', { receiptNumber });
  throw new Error(LOOKUP_UNAVAILABLE);
}

export async function loadAssistantChat(): Promise<AssistantChatThread> {
  if (isDesktopShell()) return command<AssistantChatThread>('load_assistant_chat');
  throw new Error(ASSISTANT_UNAVAILABLE);
}

export async function sendAssistantChatMessage(question: string): Promise<AssistantChatReply> {
  if (isDesktopShell()) return command<AssistantChatReply>('send_assistant_chat_message', { question });
  throw new Error(ASSISTANT_UNAVAILABLE);
}

export async function showAssistantChat(): Promise<void> {
  if (isDesktopShell()) return commandWithoutResult('show_assistant_chat');
  window.dispatchEvent(new CustomEvent(OPEN_ASSISTANT_CHAT_PAGE_EVENT));
}

export async function hidePetWindow(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  await (await currentWindow()).hide();
  return true;
}

export async function hideChatWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  await (await currentWindow()).hide();
}

/**
 * Moves the current window by whole physical pixels. Moves run one after
 * another, each reading the position when its turn comes.
 */
export function moveCurrentWindowBy(dx: number, dy: number): Promise<void> {
  if (!isDesktopShell()) return Promise.resolve();
  if (!Number.isFinite(dx) && !Number.isFinite(dy)) return Promise.resolve();
  const x = roundDelta(dx);
  const y = roundDelta(dy);
  if (x === 0 && y === 0) return Promise.resolve();
  return moveChain.enqueue(async () => {
    const win = await currentWindow();
    const position = await win.outerPosition();
    await win.setPosition({ x: position.x + x, y: position.y + y });
  });
}

/** Sizes the pet window for a pet scale; resizes run one after another. */
export function resizePetWindow(scale: number): Promise<void> {
  if (!isDesktopShell()) return Promise.resolve();
  return resizeChain.enqueue(() => applyPetWindowSize(scale));
}

export async function emitPetPreferences(preferences: PetPreferences): Promise<void> {
  window.dispatchEvent(new CustomEvent(PET_PREFERENCES_PAGE_EVENT, { detail: preferences }));
  if (!isDesktopShell()) return;
  const { emit } = await import('../shell/event');
  await emit(PET_PREFERENCES_EVENT, preferences);
}

export async function emitAssistantSettings(open: boolean): Promise<void> {
  window.dispatchEvent(new CustomEvent(ASSISTANT_SETTINGS_PAGE_EVENT, { detail: open }));
  if (!isDesktopShell()) return;
  const { emit } = await import('../shell/event');
  await emit(ASSISTANT_SETTINGS_EVENT, open);
}

export async function onTrayCommand(handler: (command: string) => void): Promise<Unsubscribe> {
  if (!isDesktopShell()) return doNothing;
  return listenTo<string>(TRAY_COMMAND_EVENT, (event) => handler(event.payload));
}

export async function onAuthEvent(handler: (event: AuthEvent) => void): Promise<Unsubscribe> {
  if (!isDesktopShell()) return doNothing;
  const stopChanged = await listenTo<AuthStatus>(AUTH_CHANGED_EVENT, (event) =>
    handler({ type: 'changed', status: event.payload }),
  );
  let stopError: UnlistenFn;
  try {
    stopError = await listenTo<string>(AUTH_ERROR_EVENT, (event) =>
      handler({ type: 'error', message: event.payload }),
    );
  } catch (error) {
    stopChanged();
    throw error;
  }
  return () => {
    stopChanged();
    stopError();
  };
}

export async function onPetPreferences(handler: (preferences: PetPreferences) => void): Promise<Unsubscribe> {
  const onPageEvent = (event: Event) => handler((event as CustomEvent<PetPreferences>).detail);
  window.addEventListener(PET_PREFERENCES_PAGE_EVENT, onPageEvent);
  const stopPageEvent = () => window.removeEventListener(PET_PREFERENCES_PAGE_EVENT, onPageEvent);
  if (!isDesktopShell()) return stopPageEvent;
  let stopShellEvent: UnlistenFn;
  try {
    stopShellEvent = await listenTo<PetPreferences>(PET_PREFERENCES_EVENT, (event) => handler(event.payload));
  } catch (error) {
    stopPageEvent();
    throw error;
  }
  return () => {
    stopPageEvent();
    stopShellEvent();
  };
}

export async function onAssistantChatOpened(handler: (event: ShellEvent<null>) => void): Promise<Unsubscribe> {
  if (!isDesktopShell()) return doNothing;
  return listenTo<null>(ASSISTANT_CHAT_OPENED_EVENT, handler);
}

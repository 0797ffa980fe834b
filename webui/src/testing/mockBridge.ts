// A recording stand-in for the bridge functions the main window's pages call,
// for vi.mock('../bridge/DesktopBridge', () => mockBridge()).
import { vi, type Mock } from 'vitest';
import type { AuthEvent, AuthStatus, PublicCaseLookup } from '../bridge/records';

export interface BridgeMock {
  /** Names of the calls in the order they were made. */
  log: string[];
  inShell: boolean;
  /** The handler given to onAuthEvent, once subscribed. */
  authHandler: ((event: AuthEvent) => void) | null;
  unsubscribed: number;
  fns: Record<string, Mock<(...args: any[]) => any>>;
}

export const bridge: BridgeMock = { log: [], inShell: true, authHandler: null, unsubscribed: 0, fns: {} };

const SIGNED_OUT: AuthStatus = { authenticated: false, email: null, displayName: null };

// The module's function logs its call and runs the mock of the same name.
function recorded<A extends unknown[], R>(name: string, body: (...args: A) => R) {
  const fn = vi.fn(body);
  bridge.fns[name] = fn;
  return (...args: A): R => {
    bridge.log.push(name);
    return bridge.fns[name](...args) as R;
  };
}

/** Default answers: a guest, every call succeeding. */
export function resetBridge(): void {
  bridge.log.length = 0;
  bridge.inShell = true;
  bridge.authHandler = null;
  bridge.unsubscribed = 0;
  for (const fn of Object.values(bridge.fns)) fn.mockReset();
  bridge.fns.getAuthStatus.mockImplementation(async () => ({ ...SIGNED_OUT }));
  for (const name of ['showPet', 'hidePet', 'openFullWorkspace', 'openAccountPage', 'startGoogleSignIn', 'emitAssistantSettings', 'emitPetPreferences']) {
    bridge.fns[name].mockImplementation(async () => undefined);
  }
  bridge.fns.signInWithPassword.mockImplementation(async (email: string) => ({ authenticated: true, email, displayName: null }));
  bridge.fns.lookupPublicCase.mockImplementation(async (): Promise<PublicCaseLookup> => {
    throw new Error('no answer set');
  });
  bridge.fns.onAuthEvent.mockImplementation(async (handler: (event: AuthEvent) => void) => {
    bridge.authHandler = handler;
    return () => {
      bridge.unsubscribed++;
    };
  });
}

export function mockBridge() {
  const module = {
    isDesktopShell: () => bridge.inShell,
    getAuthStatus: recorded('getAuthStatus', async (): Promise<AuthStatus> => ({ ...SIGNED_OUT })),
    onAuthEvent: recorded('onAuthEvent', async (_handler: (event: AuthEvent) => void) => () => undefined),
    openFullWorkspace: recorded('openFullWorkspace', async () => undefined),
    openAccountPage: recorded('openAccountPage', async () => undefined),
    lookupPublicCase: recorded('lookupPublicCase', async (_receipt: string): Promise<PublicCaseLookup> => {
      throw new Error('no answer set');
    }),
    signInWithPassword: recorded('signInWithPassword', async (email: string, _password: string): Promise<AuthStatus> => ({ authenticated: true, email, displayName: null })),
    startGoogleSignIn: recorded('startGoogleSignIn', async () => undefined),
    showPet: recorded('showPet', async () => undefined),
    hidePet: recorded('hidePet', async () => undefined),
    emitAssistantSettings: recorded('emitAssistantSettings', async (_open: boolean) => undefined),
    emitPetPreferences: recorded('emitPetPreferences', async (_preferences: unknown) => undefined),
  };
  return module;
}

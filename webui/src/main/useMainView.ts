import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import {
  emitAssistantSettings,
  emitPetPreferences,
  getAuthStatus,
  hidePet,
  isDesktopShell,
  onAuthEvent,
  openAccountPage,
  openFullWorkspace,
  showPet,
  signInWithPassword,
  startGoogleSignIn,
} from '../bridge/DesktopBridge';
import type { AuthStatus } from '../bridge/records';
import {
  clampPetScale,
  readPetActivation,
  readPetPreferences,
  writePetActivation,
  writePetPreferences,
  type PetActivation,
} from '../pet/preferences';
import { errorText } from '../settings/errorText';
import { isSessionGoneError, SESSION_GONE_NOTICE, SIGNED_OUT_STATUS } from './authState';
import { handoffWaitNotice } from './workspaceStopped';

function loginRequested(): boolean {
  return new URLSearchParams(window.location.search).get('login') === '1';
}

/** The main view's state, its five mount reactions and its actions. */
export function useMainView() {
  const [status, setStatus] = useState<AuthStatus>(SIGNED_OUT_STATUS);
  const [loading, setLoading] = useState(true);
  const [signingIn, setSigningIn] = useState(false);
  const [loginError, setLoginError] = useState<string | null>(null);
  // The workspace kept ending the window's page, or could not be reached: no
  // hand-off until the user asks for one or signs in again.
  const [waitNotice] = useState(handoffWaitNotice);
  const stopped = useRef(waitNotice !== null);
  const [signedInAgain, setSignedInAgain] = useState(0);
  const [handoffError, setHandoffError] = useState<string | null>(waitNotice);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [activation, setActivation] = useState<PetActivation>(readPetActivation);
  const [onboardingOpen, setOnboardingOpen] = useState(() => activation === 'undecided');
  const [loginOpen, setLoginOpen] = useState(loginRequested);
  const [initialPreferences] = useState(readPetPreferences);
  const [petId, setPetId] = useState(initialPreferences.petId);
  const [scale, setScale] = useState(initialPreferences.scale);
  // A password sign-in or a Google start is running; the dialog is busy exactly as long.
  const signInRunning = useRef(false);
  // Counts the sign-in events: a status answer asked for before the latest one is older than it.
  const authEpoch = useRef(0);

  const resumeAfterSignIn = useCallback((answer: AuthStatus) => {
    if (!answer.authenticated || !stopped.current) return;
    stopped.current = false;
    // Cleared with the status change, so the card never shows the notice.
    setHandoffError(null);
    setSignedInAgain((count) => count + 1);
  }, []);

  const showFailure = useCallback((failure: unknown) => setLoginError(errorText(failure)), []);

  // 1. The pet follows the stored activation once the status is known.
  useEffect(() => {
    if (loading || !isDesktopShell()) return;
    (activation === 'enabled' ? showPet() : hidePet()).catch(showFailure);
  }, [loading, activation, showFailure]);

  // 2. Tell every window whether the settings dialog is open.
  useEffect(() => {
    emitAssistantSettings(settingsOpen).catch(showFailure);
  }, [settingsOpen, showFailure]);

  // 3. The first status query.
  useEffect(() => {
    let gone = false;
    const asked = authEpoch.current;
    const current = () => !gone && authEpoch.current === asked;
    getAuthStatus()
      .then(
        (answer) => {
          if (current()) setStatus(answer);
        },
        (failure) => {
          if (current()) showFailure(failure);
        },
      )
      .finally(() => {
        if (!gone) setLoading(false);
      });
    return () => {
      gone = true;
    };
  }, [showFailure]);

  // 4. Sign-in results and errors announced by the native side.
  useEffect(() => {
    let gone = false;
    let stop: (() => void) | null = null;
    onAuthEvent((event) => {
      if (gone) return;
      if (event.type === 'error') {
        setLoginError(event.message);
        return;
      }
      authEpoch.current++;
      setStatus(event.status);
      setLoginError(null);
      if (event.status.authenticated) setLoginOpen(false);
      resumeAfterSignIn(event.status);
    }).then(
      (unsubscribe) => {
        if (gone) unsubscribe();
        else stop = unsubscribe;
      },
      () => undefined,
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [resumeAfterSignIn]);

  // 5. A signed-in user goes on to the web workspace. A failure that answers
  // after a newer sign-in event was the earlier session's.
  const handOff = useCallback(() => {
    setHandoffError(null);
    const asked = authEpoch.current;
    openFullWorkspace().catch((failure) => {
      if (authEpoch.current !== asked) return;
      const text = errorText(failure);
      if (isSessionGoneError(text)) {
        setStatus(SIGNED_OUT_STATUS);
        setLoginOpen(true);
        setLoginError(SESSION_GONE_NOTICE);
      } else {
        setHandoffError(text);
      }
    });
  }, []);

  useEffect(() => {
    if (status.authenticated && isDesktopShell() && !stopped.current) handOff();
  }, [status.authenticated, handOff, signedInAgain]);

  // "重新打开": the user's hand-off ends the waiting, so a sign-in event
  // while it runs starts none of its own.
  const retry = useCallback(() => {
    stopped.current = false;
    handOff();
  }, [handOff]);

  const switchPet = async (on: boolean) => {
    const value = on ? 'enabled' : 'disabled';
    writePetActivation(value);
    setActivation(value);
    setOnboardingOpen(false);
    try {
      await (on ? showPet() : hidePet());
    } catch (failure) {
      showFailure(failure);
    }
  };

  const changePreferences = (id: string, nextScale: number) => {
    const preferences = { petId: id, scale: clampPetScale(nextScale) };
    setPetId(preferences.petId);
    setScale(preferences.scale);
    writePetPreferences(preferences);
    emitPetPreferences(preferences).catch(showFailure);
  };

  const submitSignIn = async (event: FormEvent) => {
    event.preventDefault();
    if (email.trim() === '' || password === '' || signingIn || signInRunning.current) return;
    signInRunning.current = true;
    setSigningIn(true);
    setLoginError(null);
    const asked = authEpoch.current;
    try {
      const answer = await signInWithPassword(email.trim(), password);
      setPassword('');
      if (authEpoch.current === asked) {
        setStatus(answer);
        if (answer.authenticated) setLoginOpen(false);
        resumeAfterSignIn(answer);
      }
    } catch (failure) {
      setPassword('');
      showFailure(failure);
    } finally {
      signInRunning.current = false;
      setSigningIn(false);
    }
  };

  const startGoogle = async () => {
    if (signInRunning.current) return;
    signInRunning.current = true;
    setSigningIn(true);
    setLoginError(null);
    try {
      await startGoogleSignIn();
    } catch (failure) {
      showFailure(failure);
    } finally {
      signInRunning.current = false;
      setSigningIn(false);
    }
  };

  const openAccount = () => {
    openAccountPage().catch(() => undefined);
  };

  return {
    status,
    loading,
    signingIn,
    loginError,
    handoffError,
    email,
    password,
    settingsOpen,
    activation,
    onboardingOpen,
    loginOpen,
    petId,
    scale,
    setEmail,
    setPassword,
    setSettingsOpen,
    setLoginOpen,
    retry,
    switchPet,
    changePreferences,
    submitSignIn,
    startGoogle,
    openAccount,
  };
}

export type MainViewModel = ReturnType<typeof useMainView>;

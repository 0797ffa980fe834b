// The pet window's page: watches the signed-in user's cases, turns changes
// and failures into the pet's feed, and animates the pet for what it found.
import { memo, useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import {
  getAuthStatus,
  hidePetWindow,
  isDesktopShell,
  moveCurrentWindowBy,
  onAuthEvent,
  onPetPreferences,
  onTrayCommand,
  openMainWindow,
  sendPetHeartbeat,
  showAssistantChat,
  syncCases,
} from '../bridge/DesktopBridge';
import { keepSubscription } from '../bridge/keepSubscription';
import { isSameAccount } from '../bridge/sameAccount';
import type { AuthEvent, AuthStatus, CaseSyncSummary, PetPreferences } from '../bridge/records';
import '../styles/pet.css';
import { createHitRegionReporter } from './hitRegions';
import {
  changedCaseCount,
  markAllRead,
  mergeNotifications,
  recordSyncResult,
  syncErrorNotification,
  type PetNotification,
} from './notifications';
import { createPetPointer } from './petPointer';
import { choosePetState, isQuietAt, type PetState } from './petState';
import { PetSpritePlayer } from './PetSpritePlayer';
import { clampPetScale, PET_RENDER_RATIO, readPetPreferences, writePetActivation } from './preferences';
import { readQuietUntil, storeQuietUntil, toggleQuiet } from './quiet';
import { findPet, isKnownPet, isPetReady } from './roster';
import { clearSyncSnapshot } from './syncSnapshot';

export const CLOCK_TICK_MS = 30_000;
export const HEARTBEAT_INTERVAL_MS = 10_000;
export const SYNC_INTERVAL_MS = 300_000;
export const NOTICE_DURATION_MS = 6_000;

const SIGN_IN_NOTICE = 'Veltrix 登录状态需要处理';
const SYNC_FAILED_NOTICE = '桌面同步暂时中断';
const CHAT_FAILED_NOTICE = 'AI 助手暂时无法打开，请重试';
const PET_BUTTON_LABEL = '单击询问 Veltrix，双击打开主程序；拖动可移动宠物';

export type PetDataMode = 'checking' | 'demo' | 'live' | 'error';

export interface TransientNotice {
  message: string;
  tone: 'attention' | 'update';
}

const ignore = () => undefined;

const Sprite = memo(PetSpritePlayer);

export function PetWindowView() {
  const [inShell] = useState(isDesktopShell);
  const [initialPreferences] = useState(readPetPreferences);
  const [notifications, setNotifications] = useState<PetNotification[]>([]);
  const [quietUntil, setQuietUntil] = useState(readQuietUntil);
  const [petId, setPetId] = useState(initialPreferences.petId);
  const [scale, setScale] = useState(initialPreferences.scale);
  const [notice, setNotice] = useState<TransientNotice | null>(null);
  const [hiddenInBrowser, setHiddenInBrowser] = useState(false);
  const [clockNow, setClockNow] = useState(Date.now);
  const [mode, setMode] = useState<PetDataMode>(inShell ? 'checking' : 'demo');
  const [authenticated, setAuthenticated] = useState(false);
  const [syncing, setSyncing] = useState(false);

  const mounted = useRef(false);
  // What the view last learnt of the sign-in (the account's e-mail when
  // signed in), and a count of its changes: an answer asked for before the
  // latest change belongs to another state.
  const signedIn = useRef(false);
  const account = useRef<string | null>(null);
  const authEpoch = useRef(0);
  // The epoch of the sync in flight, or null.
  const syncInFlight = useRef<number | null>(null);
  const noticeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const [hitRegions] = useState(createHitRegionReporter);

  const showNotice = useCallback((message: string, tone: TransientNotice['tone']) => {
    if (!mounted.current) return;
    clearTimeout(noticeTimer.current);
    setNotice({ message, tone });
    noticeTimer.current = setTimeout(() => {
      noticeTimer.current = undefined;
      setNotice(null);
    }, NOTICE_DURATION_MS);
  }, []);

  const dismissNotice = useCallback(() => {
    clearTimeout(noticeTimer.current);
    noticeTimer.current = undefined;
    setNotice(null);
  }, []);

  const [pointer] = useState(() =>
    createPetPointer({
      moveBy: moveCurrentWindowBy,
      singleClick: () => {
        showAssistantChat().catch(() => showNotice(CHAT_FAILED_NOTICE, 'attention'));
      },
    }),
  );

  const openMainFromPet = useCallback(() => {
    pointer.cancelPendingClick();
    setNotifications(markAllRead);
    dismissNotice();
    openMainWindow().catch(ignore);
  }, [pointer, dismissNotice]);

  const hidePetView = useCallback(() => {
    hidePetWindow().then((hidden) => {
      if (!hidden && mounted.current) setHiddenInBrowser(true);
    }, ignore);
  }, []);

  const applySyncResult = useCallback(
    (summary: CaseSyncSummary) => {
      const { changes, merge } = recordSyncResult(summary, new Date());
      setNotifications(merge);
      setMode('live');
      if (changes.length > 0) showNotice(`${changedCaseCount(changes[0])} 个案件状态更新`, 'update');
    },
    [showNotice],
  );

  // One sync at a time for each account; the answer of a sync started before
  // a sign-out or another account's sign-in is dropped, so no account's cases
  // outlive it.
  const runCaseSync = useCallback(async () => {
    const epoch = authEpoch.current;
    if (!inShell || syncInFlight.current === epoch) return;
    syncInFlight.current = epoch;
    setSyncing(true);
    try {
      const summary = await syncCases();
      if (authEpoch.current === epoch) applySyncResult(summary);
    } catch {
      if (authEpoch.current !== epoch) return;
      setMode('error');
      showNotice(SYNC_FAILED_NOTICE, 'attention');
      const failure = syncErrorNotification(new Date());
      setNotifications((feed) => mergeNotifications(feed, [failure]));
    } finally {
      if (authEpoch.current === epoch) setSyncing(false);
      if (syncInFlight.current === epoch) syncInFlight.current = null;
    }
  }, [inShell, applySyncResult, showNotice]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(noticeTimer.current);
      noticeTimer.current = undefined;
      pointer.dispose();
    };
  }, [pointer]);

  // 1. The clock.
  useEffect(() => {
    const clock = setInterval(() => setClockNow(Date.now()), CLOCK_TICK_MS);
    return () => clearInterval(clock);
  }, []);

  // 2. The heartbeat the watchdog waits for.
  useEffect(() => {
    if (!inShell) return;
    const beat = () => {
      sendPetHeartbeat().catch(ignore);
    };
    beat();
    const heartbeat = setInterval(beat, HEARTBEAT_INTERVAL_MS);
    return () => clearInterval(heartbeat);
  }, [inShell]);

  // 3. Quiet mode survives a reload.
  useEffect(() => storeQuietUntil(quietUntil), [quietUntil]);

  // 4. Pet preferences from the main view and the settings page.
  useEffect(
    () =>
      keepSubscription(() =>
        onPetPreferences((preferences: PetPreferences) => {
          if (isKnownPet(preferences.petId) && isPetReady(preferences.petId)) setPetId(preferences.petId);
          setScale(clampPetScale(preferences.scale));
        }),
      ),
    [],
  );

  // 5. The sign-in status at mount.
  useEffect(() => {
    if (!inShell) return;
    let active = true;
    const readStatus = async () => {
      // A sign-in event that comes before the answer is newer than it.
      const asked = authEpoch.current;
      const current = () => active && authEpoch.current === asked;
      let answer: AuthStatus;
      try {
        answer = await getAuthStatus();
      } catch {
        if (!current()) return;
        setMode('error');
        showNotice(SIGN_IN_NOTICE, 'attention');
        return;
      }
      if (!current()) return;
      signedIn.current = answer.authenticated === true;
      account.current = signedIn.current ? (answer.email ?? null) : null;
      setAuthenticated(signedIn.current);
      if (signedIn.current) {
        await runCaseSync();
      } else {
        setMode('demo');
        setNotifications([]);
      }
    };
    void readStatus();
    return () => {
      active = false;
    };
  }, [inShell, runCaseSync, showNotice]);

  // 6. The periodic sync while signed in.
  useEffect(() => {
    if (!inShell || !authenticated) return;
    const sync = setInterval(() => void runCaseSync(), SYNC_INTERVAL_MS);
    return () => clearInterval(sync);
  }, [inShell, authenticated, runCaseSync]);

  // 7. Sign-in events and tray commands.
  useEffect(() => {
    const onAuth = (event: AuthEvent) => {
      setSyncing(false);
      if (event.type === 'error') {
        setMode('error');
        showNotice(SIGN_IN_NOTICE, 'attention');
        return;
      }
      const now = event.status.authenticated === true;
      const email = now ? event.status.email : null;
      const sameAccount = now && signedIn.current && isSameAccount(email, account.current);
      signedIn.current = now;
      account.current = email;
      setAuthenticated(now);
      if (sameAccount) {
        // The sync in flight, if any, goes on and counts; none starts beside it.
        void runCaseSync();
        return;
      }
      // A sign-out, or a sign-in that replaces another account's session:
      // the syncs asked for before are void, and the snapshot, the feed and
      // the notice were the previous account's.
      authEpoch.current++;
      clearSyncSnapshot();
      setNotifications([]);
      dismissNotice();
      if (now) {
        void runCaseSync();
      } else {
        setMode('demo');
      }
    };
    const onTray = (command: string) => {
      if (command === 'enable') {
        writePetActivation('enabled');
      } else if (command === 'toggle-quiet') {
        const now = Date.now();
        setQuietUntil((current) => toggleQuiet(current, now));
      } else if (command === 'show') {
        openMainFromPet();
      } else if (command === 'disable') {
        writePetActivation('disabled');
        hidePetView();
      }
    };
    const stopAuth = keepSubscription(() => onAuthEvent(onAuth));
    const stopTray = keepSubscription(() => onTrayCommand(onTray));
    return () => {
      stopAuth();
      stopTray();
    };
  }, [runCaseSync, showNotice, dismissNotice, openMainFromPet, hidePetView]);

  const unread = notifications.filter((n) => !n.read).length;

  // 8. The clickable regions, after every change of what is clickable.
  useEffect(() => {
    if (!inShell || hiddenInBrowser) return;
    void hitRegions.report(scale);
    return () => hitRegions.cancel();
  }, [inShell, hiddenInBrowser, hitRegions, scale, notice, unread]);

  const pet = findPet(petId);

  if (hiddenInBrowser) {
    return (
      <main className="browser-restore" data-view="pet">
        <button type="button" onClick={() => setHiddenInBrowser(false)}>
          恢复 {pet.name}
        </button>
      </main>
    );
  }

  let petState: PetState;
  if (isQuietAt(quietUntil, clockNow)) petState = 'quiet';
  else if (mode === 'error') petState = 'error';
  else if (syncing) petState = 'syncing';
  else petState = choosePetState(notifications, quietUntil, clockNow);

  const shellStyle = {
    '--pet-scale': scale,
    '--pet-render-scale': scale * PET_RENDER_RATIO,
  } as CSSProperties;

  return (
    <main className="desktop-shell" style={shellStyle} data-view="pet" data-mode={mode}>
      <section className="pet-dock">
        {notice && (
          <button type="button" className={`transient-notice transient-notice--${notice.tone}`} onClick={openMainFromPet}>
            {notice.message}
          </button>
        )}
        {unread > 0 && (
          <button
            type="button"
            className="unread-pill"
            aria-label={`在 Veltrix 中查看 ${unread} 条提醒`}
            onClick={openMainFromPet}
          >
            {unread}
          </button>
        )}
        <button
          type="button"
          className="pet-button"
          aria-label={PET_BUTTON_LABEL}
          onPointerDown={(event) => pointer.pointerDown(event)}
          onPointerMove={(event) => pointer.pointerMove(event)}
          onPointerUp={(event) => pointer.pointerUp(event)}
          onPointerCancel={() => pointer.pointerCancel()}
          onClick={(event) => pointer.click(event)}
          onDoubleClick={openMainFromPet}
          onContextMenu={(event) => event.preventDefault()}
          onDragStart={(event) => event.preventDefault()}
        >
          <Sprite pet={pet} state={petState} />
          <span className={`presence-dot presence-dot--${petState}`} />
        </button>
      </section>
    </main>
  );
}

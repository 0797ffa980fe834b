import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import {
  getAuthStatus,
  hideChatWindow,
  loadAssistantChat,
  moveCurrentWindowBy,
  onAssistantChatOpened,
  onAuthEvent,
  openMainWindow,
  sendAssistantChatMessage,
} from '../bridge/DesktopBridge';
import { keepSubscription } from '../bridge/keepSubscription';
import { isSameAccount } from '../bridge/sameAccount';
import type { AssistantChatMessage, AuthEvent } from '../bridge/records';
import { ChatComposer, type ComposerActivity } from './ChatComposer';
import { ChatMessageBubble } from './ChatMessageBubble';
import { errorMessageOf } from './errorMessage';

/** How many messages of a load are drawn. */
export const SHOWN_MESSAGES = 40;

interface HeaderDrag {
  pointerId: number;
  lastX: number;
  lastY: number;
}

function screenPoint(event: PointerEvent): [number, number] {
  return [event.screenX || event.clientX, event.screenY || event.clientY];
}

const ignore = () => undefined;

export function AssistantChatView() {
  const [messages, setMessages] = useState<AssistantChatMessage[]>([]);
  const [loading, setLoading] = useState(true);
  const [sending, setSending] = useState(false);
  const [needsSignIn, setNeedsSignIn] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const loadInFlight = useRef<Promise<void> | null>(null);
  const reloadPending = useRef(false);
  const activity = useRef<ComposerActivity>({ composing: false, focused: false });
  const sendingNow = useRef(false);
  const signInNeeded = useRef(false);
  // The signed-in account whose conversation is shown or loads next (null
  // while none is known), and a count of the changes of account: a load or an
  // answer asked for before the latest change is the earlier account's.
  const shownAccount = useRef<{ email: string | null } | null>(null);
  const accountEpoch = useRef(0);
  // Moves with the account: the composer empties the text typed.
  const [draftEpoch, setDraftEpoch] = useState(0);
  const drag = useRef<HeaderDrag | null>(null);
  const list = useRef<HTMLDivElement>(null);

  const showSignedOut = useCallback(() => {
    signInNeeded.current = true;
    shownAccount.current = null;
    setNeedsSignIn(true);
    setMessages([]);
  }, []);

  // Another account: what is shown, typed or on its way goes at once.
  const forgetAccount = useCallback((): number => {
    accountEpoch.current++;
    sendingNow.current = false;
    setDraftEpoch((epoch) => epoch + 1);
    setMessages([]);
    setError(null);
    setSending(false);
    return accountEpoch.current;
  }, []);

  const loadConversation = useCallback((): Promise<void> => {
    if (loadInFlight.current) return loadInFlight.current;
    let epoch = accountEpoch.current;
    const current = () => accountEpoch.current === epoch;
    const load = (async () => {
      setLoading(true);
      setError(null);
      try {
        const status = await getAuthStatus();
        if (!current()) return;
        if (!status.authenticated) {
          showSignedOut();
          return;
        }
        // The status may tell of another account before its event does.
        if (shownAccount.current && !isSameAccount(status.email, shownAccount.current.email)) epoch = forgetAccount();
        shownAccount.current = { email: status.email };
        signInNeeded.current = false;
        setNeedsSignIn(false);
        const thread = await loadAssistantChat();
        if (!current()) return;
        setMessages(thread.messages.slice(-SHOWN_MESSAGES));
      } catch (failure) {
        if (current()) setError(errorMessageOf(failure));
      } finally {
        if (current()) setLoading(false);
      }
    })();
    const settled: Promise<void> = load.finally(() => {
      if (loadInFlight.current === settled) loadInFlight.current = null;
    });
    loadInFlight.current = settled;
    return settled;
  }, [showSignedOut, forgetAccount]);

  // A reload waits while the composer is in use.
  const reloadWhenIdle = useCallback(() => {
    if (activity.current.composing || activity.current.focused) reloadPending.current = true;
    else void loadConversation();
  }, [loadConversation]);

  useEffect(() => {
    let mounted = true;
    void loadConversation();
    const stopOpened = keepSubscription(() =>
      onAssistantChatOpened(() => {
        if (mounted && !sendingNow.current) reloadWhenIdle();
      }),
    );
    const stopAuth = keepSubscription(() =>
      onAuthEvent((event: AuthEvent) => {
        if (!mounted || event.type !== 'changed') return;
        const { status } = event;
        const known = shownAccount.current;
        if (status.authenticated && known && isSameAccount(status.email, known.email)) return;
        // Signed out or another account: nothing shown, loading or being
        // sent belongs to the new state.
        forgetAccount();
        loadInFlight.current = null;
        reloadPending.current = false;
        setLoading(false);
        if (status.authenticated) {
          shownAccount.current = { email: status.email };
          reloadWhenIdle();
        } else {
          showSignedOut();
        }
      }),
    );
    return () => {
      mounted = false;
      stopOpened();
      stopAuth();
    };
  }, [loadConversation, reloadWhenIdle, showSignedOut, forgetAccount]);

  const onActivityChange = useCallback(
    (next: ComposerActivity) => {
      activity.current = next;
      if (reloadPending.current && !next.composing && !next.focused && !sendingNow.current) {
        reloadPending.current = false;
        void loadConversation();
      }
    },
    [loadConversation],
  );

  // An answer or a failure that comes after a change of account is dropped,
  // and the question is not given back to the composer.
  const submitQuestion = useCallback(async (text: string): Promise<boolean> => {
    if (!text || sendingNow.current || signInNeeded.current) return false;
    const epoch = accountEpoch.current;
    sendingNow.current = true;
    setSending(true);
    setError(null);
    const pending: AssistantChatMessage = { id: `pending-${Date.now()}`, role: 'user', text, createdAt: null };
    setMessages((shown) => [...shown, pending]);
    try {
      const reply = await sendAssistantChatMessage(text);
      if (accountEpoch.current !== epoch) return true;
      setMessages((shown) => [...shown.filter((m) => m !== pending), reply.userMessage, reply.assistantMessage]);
      return true;
    } catch (failure) {
      if (accountEpoch.current !== epoch) return true;
      setMessages((shown) => shown.filter((m) => m !== pending));
      setError(errorMessageOf(failure));
      return false;
    } finally {
      if (accountEpoch.current === epoch) {
        sendingNow.current = false;
        setSending(false);
      }
    }
  }, []);

  useEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [messages, sending]);

  const onHeaderPointerDown = (event: PointerEvent<HTMLElement>) => {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    const [x, y] = screenPoint(event);
    drag.current = { pointerId: event.pointerId, lastX: x, lastY: y };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };

  const onHeaderPointerMove = (event: PointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const [x, y] = screenPoint(event);
    const dx = x - current.lastX;
    const dy = y - current.lastY;
    if (dx === 0 && dy === 0) return;
    current.lastX = x;
    current.lastY = y;
    event.preventDefault();
    moveCurrentWindowBy(dx, dy).catch(ignore);
  };

  const onHeaderPointerEnd = (event: PointerEvent<HTMLElement>) => {
    if (!drag.current || drag.current.pointerId !== event.pointerId) return;
    drag.current = null;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
  };

  return (
    <main className="assistant-chat" data-view="assistant-chat">
      <header
        className="assistant-chat__header"
        onPointerDown={onHeaderPointerDown}
        onPointerMove={onHeaderPointerMove}
        onPointerUp={onHeaderPointerEnd}
        onPointerCancel={onHeaderPointerEnd}
      >
        <img className="assistant-chat__mark" src="/brand/veltrix-mark.png" alt="" aria-hidden="true" />
        <div className="assistant-chat__titles">
          <h1 className="assistant-chat__title">问 Veltrix</h1>
          <p className="assistant-chat__subtitle">AI 案件助手</p>
        </div>
        <button
          type="button"
          className="assistant-chat__close"
          aria-label="关闭对话"
          onClick={() => void hideChatWindow().catch(ignore)}
        >
          ×
        </button>
      </header>

      <div className="assistant-chat__messages" ref={list}>
        {loading && <p className="assistant-chat__status">正在载入对话…</p>}
        {!loading && needsSignIn && (
          <div className="assistant-chat__empty">
            <h2>登录后可以询问已保存的案件</h2>
            <p>AI 回答会与 Veltrix 主程序使用同一份对话记录。</p>
            <button type="button" onClick={() => void openMainWindow().catch(ignore)}>
              打开 Veltrix 登录
            </button>
          </div>
        )}
        {!loading && !needsSignIn && messages.length === 0 && (
          <div className="assistant-chat__empty">
            <h2>想了解哪个案件？</h2>
            <p>可以输入受益人姓名、receipt number，或直接问最近有什么更新。</p>
          </div>
        )}
        {!needsSignIn && messages.map((message) => <ChatMessageBubble key={message.id} message={message} />)}
        {sending && (
          <article className="assistant-chat__message assistant-chat__message--assistant" aria-live="polite">
            <span className="assistant-chat__label">Veltrix</span>
            <div className="assistant-chat__markdown assistant-chat__thinking">正在查询案件资料…</div>
          </article>
        )}
      </div>

      {error ? (
        <p className="assistant-chat__error" role="alert">
          {error}
        </p>
      ) : null}

      {!needsSignIn && (
        <ChatComposer
          disabled={loading || sending}
          draftEpoch={draftEpoch}
          onActivityChange={onActivityChange}
          onSubmit={submitQuestion}
        />
      )}

      <footer className="assistant-chat__footer">本对话同步保存在主程序的 AI 助手中</footer>
    </main>
  );
}

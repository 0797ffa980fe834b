import { useEffect, useLayoutEffect, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';

export interface ComposerActivity {
  composing: boolean;
  focused: boolean;
}

export interface ChatComposerProps {
  disabled: boolean;
  /** A change of it empties the text typed (the box and its focus stay). */
  draftEpoch: number;
  onActivityChange: (activity: ComposerActivity) => void;
  /** True when the question was answered; false gives the text back. */
  onSubmit: (text: string) => Promise<boolean>;
}

const QUESTION_MAX_LENGTH = 2000;

export function ChatComposer({ disabled, draftEpoch, onActivityChange, onSubmit }: ChatComposerProps) {
  const [text, setText] = useState('');
  const input = useRef<HTMLTextAreaElement>(null);
  const activity = useRef<ComposerActivity>({ composing: false, focused: false });

  useEffect(() => {
    if (disabled) return undefined;
    const timer = window.setTimeout(() => input.current?.focus(), 0);
    return () => window.clearTimeout(timer);
  }, [disabled]);

  // Gone, the composer is neither focused nor composing, whatever it last reported.
  const reportActivity = useRef(onActivityChange);
  useEffect(() => {
    reportActivity.current = onActivityChange;
  }, [onActivityChange]);
  useEffect(
    () => () => {
      if (activity.current.composing || activity.current.focused) reportActivity.current({ composing: false, focused: false });
    },
    [],
  );

  const report = (change: Partial<ComposerActivity>) => {
    activity.current = { ...activity.current, ...change };
    onActivityChange({ ...activity.current });
  };

  // Before the paint, so the text goes with whatever the same change clears.
  // Emptying the box ends a composition in it without a compositionend.
  useLayoutEffect(() => {
    setText('');
    if (activity.current.composing) report({ composing: false });
  }, [draftEpoch]);

  const trimmed = text.trim();

  const submit = async () => {
    if (!trimmed || disabled) return;
    setText('');
    const answered = await onSubmit(trimmed);
    if (!answered) setText(trimmed);
  };

  const onFormSubmit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    void submit();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey) return;
    // 229: the key an input method is still processing.
    if (activity.current.composing || event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    void submit();
  };

  return (
    // The focus counts for the composer as a whole: moving it from the text
    // box to the send button (a click on it) leaves the composer in use, so a
    // reload held back for it cannot disable the button under the click.
    <form
      className="assistant-chat__composer"
      onSubmit={onFormSubmit}
      onFocus={() => report({ focused: true })}
      onBlur={(event) => {
        // No composition outlasts the focus, whether or not its end was reported.
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) report({ focused: false, composing: false });
      }}
    >
      <textarea
        ref={input}
        rows={1}
        maxLength={QUESTION_MAX_LENGTH}
        value={text}
        disabled={disabled}
        placeholder="询问案件、状态或最近更新…"
        aria-label="询问 Veltrix"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        onCompositionStart={() => report({ composing: true })}
        onCompositionEnd={() => report({ composing: false })}
      />
      <button type="submit" aria-label="发送" disabled={disabled || !trimmed}>
        ↑
      </button>
    </form>
  );
}

import { useLayoutEffect, useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { lookupPublicCase } from '../bridge/DesktopBridge';
import type { PublicCaseLookup } from '../bridge/records';
import { errorText } from '../settings/errorText';

export interface PublicLookup {
  receipt: string;
  busy: boolean;
  error: string | null;
  result: PublicCaseLookup | null;
  edit: (event: ChangeEvent<HTMLInputElement>) => void;
  submit: (event: FormEvent) => Promise<void>;
}

/** The guest lookup's field and its one running lookup. */
export function usePublicLookup(): PublicLookup {
  const [receipt, setReceipt] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<PublicCaseLookup | null>(null);
  const running = useRef(false);
  // The caret of an edit, put back after the upper-cased text is rendered.
  const caret = useRef<{ input: HTMLInputElement; start: number | null; end: number | null } | null>(null);

  useLayoutEffect(() => {
    const pending = caret.current;
    caret.current = null;
    if (pending && pending.input.value.length === receipt.length) pending.input.setSelectionRange(pending.start, pending.end);
  }, [receipt]);

  const edit = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.target;
    caret.current = { input, start: input.selectionStart, end: input.selectionEnd };
    setReceipt(input.value.toUpperCase());
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (receipt.trim() === '' || running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    setResult(null);
    try {
      const found = await lookupPublicCase(receipt);
      setReceipt(found.receiptNumber);
      setResult(found);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return { receipt, busy, error, result, edit, submit };
}

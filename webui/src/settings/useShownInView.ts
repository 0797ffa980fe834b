import { useEffect, useRef } from 'react';

/**
 * A ref for a message that scrolls into view each time it shows a new
 * text: in a dialog taller than a small window it can appear below the
 * dialog's visible part.
 */
export function useShownInView<T extends HTMLElement>(text: string | null) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (text) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [text]);
  return ref;
}

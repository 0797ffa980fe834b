import type { Unsubscribe } from './DesktopBridge';

/** Keeps a bridge subscription until the returned function is called; one that completes later is dropped at once. */
export function keepSubscription(subscribe: () => Promise<Unsubscribe>): () => void {
  let active = true;
  let stop: Unsubscribe | null = null;
  subscribe().then(
    (unsubscribe) => {
      if (active) stop = unsubscribe;
      else unsubscribe();
    },
    () => undefined,
  );
  return () => {
    active = false;
    stop?.();
  };
}

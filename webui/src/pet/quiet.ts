// Quiet mode: a 30-minute period in which the pet rests.
export const QUIET_STORAGE_KEY = 'veltrix.desktop.quietUntil';
export const QUIET_DURATION_MS = 30 * 60 * 1000;

export function readQuietUntil(): string | null {
  return localStorage.getItem(QUIET_STORAGE_KEY);
}

export function storeQuietUntil(quietUntil: string | null): void {
  if (quietUntil === null) localStorage.removeItem(QUIET_STORAGE_KEY);
  else localStorage.setItem(QUIET_STORAGE_KEY, quietUntil);
}

/** Ends a running quiet period, or starts a new one at `now` (ms). */
export function toggleQuiet(quietUntil: string | null, now: number): string | null {
  if (quietUntil !== null && Date.parse(quietUntil) > now) return null;
  return new Date(now + QUIET_DURATION_MS).toISOString();
}

// What the pet does, chosen from the feed, quiet mode and the view's data.
import type { PetNotification } from './notifications';

export type PetState = 'idle' | 'changed' | 'due' | 'syncing' | 'error' | 'quiet';

/** Whether a quiet period ending at `quietUntil` is still running at `time` (ms). */
export function isQuietAt(quietUntil: string | null, time: number): boolean {
  return quietUntil !== null && Date.parse(quietUntil) > time;
}

export function choosePetState(notifications: readonly PetNotification[], quietUntil: string | null, time: number): PetState {
  if (isQuietAt(quietUntil, time)) return 'quiet';
  const unread = notifications.filter((n) => !n.read);
  if (unread.some((n) => n.category === 'system' && n.severity === 'warning')) return 'error';
  if (unread.some((n) => n.category === 'case')) return 'changed';
  if (unread.some((n) => n.category === 'task')) return 'due';
  return 'idle';
}

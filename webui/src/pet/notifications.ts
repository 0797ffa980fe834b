// The pet's feed: case changes found by a sync and sync failures, merged by
// their de-duplication key, newest first.
import type { CaseSyncSummary } from '../bridge/records';
import { readSyncSnapshot, writeSyncSnapshot, type SyncSnapshot } from './syncSnapshot';

export interface PetNotification {
  id: string;
  category: 'case' | 'task' | 'system';
  severity: 'attention' | 'warning';
  title: string;
  summary: string;
  occurredAt: string;
  read: boolean;
  dedupeKey: string;
}

const SYNC_ERROR_KEY = 'system:sync-connection';

export function detectCaseChanges(
  previous: SyncSnapshot | null,
  summary: CaseSyncSummary,
  time: Date,
): PetNotification[] {
  if (!previous) return [];
  const current = new Map<string, string>();
  for (const entry of summary.cases) current.set(entry.key, entry.fingerprint);
  const changed = previous.cases.filter((entry) => {
    const fingerprint = current.get(entry.key);
    return fingerprint !== undefined && fingerprint !== entry.fingerprint;
  });
  if (changed.length === 0) return [];
  const fingerprints = changed.map((entry) => current.get(entry.key)!).sort();
  return [
    {
      id: `live-case-${time.getTime()}`,
      category: 'case',
      severity: 'attention',
      title: `${changed.length} 个案件状态发生变化`,
      summary: '来自真实 Veltrix 数据；打开主程序查看案件详情。',
      occurredAt: time.toISOString(),
      read: false,
      dedupeKey: `live-status:${fingerprints.join(':')}`,
    },
  ];
}

export function syncErrorNotification(time: Date): PetNotification {
  return {
    id: `sync-error-${time.getTime()}`,
    category: 'system',
    severity: 'warning',
    title: '桌面同步暂时中断',
    summary: '案件仍由 Veltrix 云端监管；请检查桌面连接。',
    occurredAt: time.toISOString(),
    read: false,
    dedupeKey: SYNC_ERROR_KEY,
  };
}

export function withoutSyncErrorNotification(feed: readonly PetNotification[]): PetNotification[] {
  return feed.filter((n) => n.dedupeKey !== SYNC_ERROR_KEY);
}

export function mergeNotifications(
  current: readonly PetNotification[],
  incoming: readonly PetNotification[],
): PetNotification[] {
  const kept: PetNotification[] = [];
  const slotOfKey = new Map<string, number>();
  for (const entry of [...current, ...incoming]) {
    const slot = slotOfKey.get(entry.dedupeKey);
    if (slot === undefined) {
      slotOfKey.set(entry.dedupeKey, kept.length);
      kept.push(entry);
    } else if (Date.parse(entry.occurredAt) > Date.parse(kept[slot].occurredAt)) {
      kept[slot] = entry;
    }
  }
  return kept
    .map((entry, index) => ({ entry, index, time: Date.parse(entry.occurredAt) }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map(({ entry }) => entry);
}

export function markAllRead(feed: readonly PetNotification[]): PetNotification[] {
  return feed.map((n) => (n.read ? n : { ...n, read: true }));
}

/** The number of changed cases a change notification counts; 1 when its title has none. */
export function changedCaseCount(notification: PetNotification): number {
  const match = /^\d+/.exec(notification.title);
  return match ? Number(match[0]) : 1;
}

export interface SyncOutcome {
  /** The change notification of this sync, if cases changed. */
  changes: PetNotification[];
  merge(feed: readonly PetNotification[]): PetNotification[];
}

/**
 * The storage side of a successful sync: compares with the stored snapshot and
 * stores the new one. A storage failure is thrown, and counts as a failed sync.
 */
export function recordSyncResult(summary: CaseSyncSummary, time: Date): SyncOutcome {
  const changes = detectCaseChanges(readSyncSnapshot(), summary, time);
  writeSyncSnapshot(summary, time);
  return { changes, merge: (feed) => mergeNotifications(withoutSyncErrorNotification(feed), changes) };
}

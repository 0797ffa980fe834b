// The last case summary, kept in local storage to compare the next sync with.
import type { CaseFingerprint, CaseSyncSummary } from '../bridge/records';

export const SYNC_SNAPSHOT_STORAGE_KEY = 'veltrix.desktop.syncSnapshot.v1';

export interface SyncSnapshot {
  version: 1;
  cases: CaseFingerprint[];
  caseCount: number;
  limitReached: boolean;
  syncedAt: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isFingerprint(value: unknown): value is CaseFingerprint {
  return isRecord(value) && typeof value.key === 'string' && typeof value.fingerprint === 'string';
}

function isSnapshot(value: unknown): value is SyncSnapshot {
  return (
    isRecord(value) &&
    value.version === 1 &&
    Array.isArray(value.cases) &&
    typeof value.caseCount === 'number' &&
    typeof value.limitReached === 'boolean' &&
    typeof value.syncedAt === 'string' &&
    value.cases.every(isFingerprint)
  );
}

export function readSyncSnapshot(): SyncSnapshot | null {
  const text = localStorage.getItem(SYNC_SNAPSHOT_STORAGE_KEY);
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  return isSnapshot(value) ? value : null;
}

export function writeSyncSnapshot(summary: CaseSyncSummary, time: Date): SyncSnapshot {
  const snapshot: SyncSnapshot = {
    version: 1,
    cases: summary.cases,
    caseCount: summary.caseCount,
    limitReached: summary.limitReached,
    syncedAt: time.toISOString(),
  };
  localStorage.setItem(SYNC_SNAPSHOT_STORAGE_KEY, JSON.stringify(snapshot));
  return snapshot;
}

export function clearSyncSnapshot(): void {
  localStorage.removeItem(SYNC_SNAPSHOT_STORAGE_KEY);
}

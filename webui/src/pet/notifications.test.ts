import { beforeEach, describe, expect, it } from 'vitest';
import type { CaseSyncSummary } from '../bridge/records';
import {
  changedCaseCount,
  detectCaseChanges,
  mergeNotifications,
  recordSyncResult,
  syncErrorNotification,
  withoutSyncErrorNotification,
  type PetNotification,
} from './notifications';
import { readSyncSnapshot, writeSyncSnapshot, type SyncSnapshot } from './syncSnapshot';

const KEY = 'veltrix.desktop.syncSnapshot.v1';
const T1 = new Date('2026-12-16T09:00:00.000Z');
const T2 = new Date('2026-12-16T09:05:00.250Z');

function summary(cases: [string, string][]): CaseSyncSummary {
  return { cases: cases.map(([key, fingerprint]) => ({ key, fingerprint })), caseCount: cases.length, limitReached: false };
}

function snapshot(cases: [string, string][]): SyncSnapshot {
  return { version: 1, ...summary(cases), syncedAt: T1.toISOString() };
}

function entry(dedupeKey: string, occurredAt: string, id = dedupeKey, read = false): PetNotification {
  return { id, category: 'case', severity: 'attention', title: '1 个案件状态发生变化', summary: '', occurredAt, read, dedupeKey };
}

beforeEach(() => localStorage.clear());

describe('sync snapshot', () => {
  it('is written with its fields in order and read back', () => {
    const written = writeSyncSnapshot({ ...summary([['A', 'a1']]), limitReached: true }, T2);
    expect(localStorage.getItem(KEY)).toBe(
      '{"version":1,"cases":[{"key":"A","fingerprint":"a1"}],"caseCount":1,"limitReached":true,"syncedAt":"2026-12-16T09:05:00.250Z"}',
    );
    expect(readSyncSnapshot()).toEqual(written);
  });

  it.each([
    ['nothing stored', null],
    ['an empty text', ''],
    ['invalid JSON', '{"version":1,'],
    ['a list', '[]'],
    ['version 2', '{"version":2,"cases":[],"caseCount":0,"limitReached":false,"syncedAt":"x"}'],
    ['version as text', '{"version":"1","cases":[],"caseCount":0,"limitReached":false,"syncedAt":"x"}'],
    ['cases not a list', '{"version":1,"cases":{},"caseCount":0,"limitReached":false,"syncedAt":"x"}'],
    ['a count as text', '{"version":1,"cases":[],"caseCount":"0","limitReached":false,"syncedAt":"x"}'],
    ['no limit flag', '{"version":1,"cases":[],"caseCount":0,"syncedAt":"x"}'],
    ['a time as number', '{"version":1,"cases":[],"caseCount":0,"limitReached":false,"syncedAt":5}'],
    ['a numeric fingerprint', '{"version":1,"cases":[{"key":"A","fingerprint":7}],"caseCount":1,"limitReached":false,"syncedAt":"x"}'],
    ['a null case', '{"version":1,"cases":[null],"caseCount":1,"limitReached":false,"syncedAt":"x"}'],
  ])('counts %s as no snapshot', (_name, text) => {
    if (text !== null) localStorage.setItem(KEY, text);
    expect(readSyncSnapshot()).toBeNull();
  });

  it('ignores fields it does not know', () => {
    localStorage.setItem(KEY, '{"version":1,"cases":[],"caseCount":0,"limitReached":false,"syncedAt":"x","extra":[1]}');
    expect(readSyncSnapshot()?.cases).toEqual([]);
  });
});

describe('detectCaseChanges', () => {
  it('records only a baseline without a previous snapshot', () => {
    expect(detectCaseChanges(null, summary([['A', 'a2']]), T2)).toEqual([]);
  });

  it('makes one notification of one changed case', () => {
    expect(detectCaseChanges(snapshot([['A', 'a1'], ['B', 'b1']]), summary([['A', 'a2'], ['B', 'b1']]), T2)).toEqual([
      {
        id: `live-case-${T2.getTime()}`,
        category: 'case',
        severity: 'attention',
        title: '1 个案件状态发生变化',
        summary: '来自真实 Veltrix 数据；打开主程序查看案件详情。',
        occurredAt: '2026-12-16T09:05:00.250Z',
        read: false,
        dedupeKey: 'live-status:a2',
      },
    ]);
  });

  it('counts every changed case and keys them by their new fingerprints in ascending order', () => {
    const [change] = detectCaseChanges(
      snapshot([['A', 'a1'], ['B', 'b1'], ['C', 'c1'], ['D', 'd1']]),
      summary([['C', 'Zc'], ['A', 'za'], ['B', 'mb'], ['D', 'd1']]),
      T2,
    );
    expect(change.title).toBe('3 个案件状态发生变化');
    expect(change.dedupeKey).toBe('live-status:Zc:mb:za');
    expect(changedCaseCount(change)).toBe(3);
  });

  it.each<[string, [string, string][], [string, string][]]>([
    ['a new case', [['A', 'a1']], [['A', 'a1'], ['B', 'b1']]],
    ['a case that went away', [['A', 'a1'], ['B', 'b1']], [['A', 'a1']]],
    ['nothing changed', [['A', 'a1']], [['A', 'a1']]],
    ['a key given twice whose later entry matches', [['A', 'a1']], [['A', 'a9'], ['A', 'a1']]],
  ])('finds no change for %s', (_name, before, after) => {
    expect(detectCaseChanges(snapshot(before), summary(after), T2)).toEqual([]);
  });
});

describe('the feed', () => {
  it('keeps one entry per key: a strictly later one replaces it in place, an equal time keeps the first', () => {
    const current = [entry('k1', '2026-12-16T09:00:00.000Z', 'old', true), entry('k2', '2026-12-16T08:00:00.000Z')];
    const merged = mergeNotifications(current, [
      entry('k1', '2026-12-16T09:00:00.000Z', 'same time'),
      entry('k2', '2026-12-16T10:00:00.000Z', 'newer'),
      entry('k3', '2026-12-16T09:00:00.000Z', 'third'),
    ]);
    expect(merged.map((n) => [n.id, n.read])).toEqual([
      ['newer', false],
      ['old', true],
      ['third', false],
    ]);
  });

  it('holds at most one sync error, the newest, until a good sync removes it', () => {
    let feed = mergeNotifications([], [syncErrorNotification(T1)]);
    feed = mergeNotifications(feed, [syncErrorNotification(T2)]);
    expect(feed).toEqual([
      {
        id: `sync-error-${T2.getTime()}`,
        category: 'system',
        severity: 'warning',
        title: '桌面同步暂时中断',
        summary: '案件仍由 Veltrix 云端监管；请检查桌面连接。',
        occurredAt: T2.toISOString(),
        read: false,
        dedupeKey: 'system:sync-connection',
      },
    ]);
    const change = entry('live-status:a2', T1.toISOString());
    expect(withoutSyncErrorNotification([...feed, change])).toEqual([change]);
  });

  it('a successful sync stores the summary, drops the sync error and adds its change', () => {
    writeSyncSnapshot(summary([['A', 'a1']]), T1);
    const outcome = recordSyncResult(summary([['A', 'a2']]), T2);
    expect(outcome.changes.map((n) => n.dedupeKey)).toEqual(['live-status:a2']);
    expect(readSyncSnapshot()?.cases).toEqual([{ key: 'A', fingerprint: 'a2' }]);
    expect(outcome.merge([syncErrorNotification(T1)]).map((n) => n.dedupeKey)).toEqual(['live-status:a2']);
    expect(recordSyncResult(summary([['A', 'a2']]), T2).merge([syncErrorNotification(T1)])).toEqual([]);
  });

  it('takes the count of changed cases from the title, 1 without a number', () => {
    expect(changedCaseCount({ ...entry('k', T1.toISOString()), title: '12 个案件状态发生变化' })).toBe(12);
    expect(changedCaseCount({ ...entry('k', T1.toISOString()), title: '案件状态发生变化' })).toBe(1);
  });
});

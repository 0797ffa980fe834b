import { describe, expect, it } from 'vitest';
import type { PetNotification } from './notifications';
import { choosePetState } from './petState';
import { toggleQuiet } from './quiet';

const NOW = Date.parse('2026-12-16T10:00:00.000Z');
const later = new Date(NOW + 60_000).toISOString();
const earlier = new Date(NOW - 60_000).toISOString();

function n(category: PetNotification['category'], severity: PetNotification['severity'], read = false): PetNotification {
  return { id: category, category, severity, title: '', summary: '', occurredAt: earlier, read, dedupeKey: `${category}:${severity}` };
}

describe('choosePetState', () => {
  it.each<[string, PetNotification[], string | null, string]>([
    ['nothing', [], null, 'idle'],
    ['a quiet period running', [n('system', 'warning')], later, 'quiet'],
    ['a quiet period that ran out', [], earlier, 'idle'],
    ['an unread sync warning', [n('case', 'attention'), n('system', 'warning')], null, 'error'],
    ['a system entry that is no warning', [n('system', 'attention')], null, 'idle'],
    ['an unread case change', [n('task', 'attention'), n('case', 'attention')], null, 'changed'],
    ['an unread task', [n('task', 'attention')], null, 'due'],
    ['only read entries', [n('system', 'warning', true), n('case', 'attention', true)], null, 'idle'],
  ])('%s gives %s', (_name, feed, quietUntil, state) => {
    expect(choosePetState(feed, quietUntil, NOW)).toBe(state);
  });
});

describe('toggleQuiet', () => {
  it('starts 30 minutes of quiet, and ends a running period', () => {
    const started = toggleQuiet(null, NOW);
    expect(started).toBe('2026-12-16T10:30:00.000Z');
    expect(toggleQuiet(started, NOW + 29 * 60_000)).toBeNull();
    expect(toggleQuiet(started, NOW + 31 * 60_000)).toBe('2026-12-16T11:01:00.000Z');
  });
});

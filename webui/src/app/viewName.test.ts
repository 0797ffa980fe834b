import { describe, expect, it } from 'vitest';
import { normalizeViewName } from './viewName';

describe('normalizeViewName', () => {
  it.each([
    ['main', 'main'],
    ['settings', 'settings'],
    ['pet', 'pet'],
    ['veltrix', 'main'],
    ['assistant-settings', 'settings'],
    ['assistant-chat', null],
    ['Main', null],
    [' pet', null],
    ['', null],
    [null, null],
    [undefined, null],
    [1, null],
  ])('%j gives %j', (value, expected) => {
    expect(normalizeViewName(value)).toBe(expected);
  });
});

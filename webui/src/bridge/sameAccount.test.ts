import { describe, expect, it } from 'vitest';
import { isSameAccount } from './sameAccount';

describe('isSameAccount', () => {
  it.each<[string | null | undefined, string | null | undefined, boolean]>([
    ['ana@example.org', 'ana@example.org', true],
    ['Ana@Example.ORG', 'ana@example.org', true],
    [' ana@example.org\u3000', '\u00a0ana@example.org\n', true],
    ['ana@example.org', 'bo@example.org', false],
    ['ana@example.org', 'an a@example.org', false],
    [null, null, false],
    [undefined, null, false],
    ['ana@example.org', null, false],
    [null, 'ana@example.org', false],
    ['', '', false],
    ['  ', ' ', false],
  ])('%j and %j: %s', (a, b, same) => {
    expect(isSameAccount(a, b)).toBe(same);
  });
});

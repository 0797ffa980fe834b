import { afterEach, describe, expect, it } from 'vitest';
import { isSessionGoneError } from './authState';
import { formatCheckedAt } from './formatCheckedAt';

describe('isSessionGoneError', () => {
  it.each([
    ['请先登录 Veltrix 桌面版。', true],
    ['登录已过期，请重新登录。', true],
    ['刷新失败：登录已过期', true],
    ['请先登录Veltrix', false],
    ['登录过期', false],
    ['无法连接 Veltrix 服务', false],
    ['', false],
  ])('%j → %s', (text, gone) => {
    expect(isSessionGoneError(text)).toBe(gone);
  });
});

describe('formatCheckedAt', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    [null, '暂无记录'],
    [undefined, '暂无记录'],
    ['', '暂无记录'],
    ['yesterday-ish', 'yesterday-ish'],
    ['2026-05-03T00:05:00Z', '2026/5/3 08:05'],
    ['2026-12-31T16:30:00.000Z', '2027/1/1 00:30'],
  ])('%j → %j in Shanghai time', (text, shown) => {
    process.env.TZ = 'Asia/Shanghai';
    expect(formatCheckedAt(text)).toBe(shown);
  });

  it('uses the local time zone', () => {
    process.env.TZ = 'America/New_York';
    expect(formatCheckedAt('2026-05-03T00:05:00Z')).toBe('2026/5/2 20:05');
  });
});

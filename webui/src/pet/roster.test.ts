import { describe, expect, it } from 'vitest';
import { findPet, isKnownPet, isPetReady, PET_ROSTER, petAssetUrl } from './roster';

describe('roster', () => {
  it('holds the four pets in order with versioned sheet and preview URLs', () => {
    expect(PET_ROSTER.map((pet) => [pet.id, pet.name, pet.chineseName])).toEqual([
      ['zodod', 'Zodod', '雷达娃娃'],
      ['dorur', 'Dorur', '文件夹'],
      ['direv', 'Direv', '小猫头鹰'],
      ['zevevor', 'Zevevor', '红章鱼'],
    ]);
    expect(PET_ROSTER[3]).toMatchObject({
      character: '聪明、多线程，八爪并行整理案件',
      palette: '珊瑚红与奶油白',
      animationStatus: 'ready',
      previewPath: '/pet/previews/zevevor.webp?v=20260801-boundary-fix',
      spritePath: '/pet/zevevor.webp?v=20260801-boundary-fix',
    });
    expect(petAssetUrl('/pet/x.webp')).toBe('/pet/x.webp?v=20260801-boundary-fix');
  });

  it.each([
    ['dorur', 'dorur', true],
    ['zevevor', 'zevevor', true],
    ['byte', 'zodod', false],
    ['', 'zodod', false],
    ['Zodod', 'zodod', false],
  ])('finds %j as %s (known: %s)', (id, found, known) => {
    expect(findPet(id).id).toBe(found);
    expect(isKnownPet(id)).toBe(known);
    expect(isPetReady(id)).toBe(true);
  });
});

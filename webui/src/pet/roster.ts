// The pets the user can choose from, with their sprite sheets and previews.

export interface PetProfile {
  id: string;
  name: string;
  chineseName: string;
  character: string;
  palette: string;
  animationStatus: string;
  previewPath: string;
  spritePath: string;
}

export const DEFAULT_PET_ID = 'zodod';

/** Added to every pet image URL so that a new artwork set is never served from cache. */
export const PET_ASSET_VERSION = '20260801-boundary-fix';

export function petAssetUrl(path: string): string {
  return `${path}?v=${PET_ASSET_VERSION}`;
}

function readyPet(id: string, name: string, chineseName: string, character: string, palette: string): PetProfile {
  return {
    id,
    name,
    chineseName,
    character,
    palette,
    animationStatus: 'ready',
    previewPath: petAssetUrl(`/pet/previews/${id}.webp`),
    spritePath: petAssetUrl(`/pet/${id}.webp`),
  };
}

export const PET_ROSTER: readonly PetProfile[] = [
  readyPet('zodod', 'Zodod', '雷达娃娃', '敏锐、可靠，负责发现案件变化', '深蓝与天蓝'),
  readyPet('dorur', 'Dorur', '文件夹', '温和、有条理，负责材料和待办', '奶油白与彩色标签'),
  readyPet('direv', 'Direv', '小猫头鹰', '专注、聪明，负责审阅和异常提示', '青绿色与暖黄色'),
  readyPet('zevevor', 'Zevevor', '红章鱼', '聪明、多线程，八爪并行整理案件', '珊瑚红与奶油白'),
];

/** The roster entry with the id, else the first one. */
export function findPet(id: string): PetProfile {
  return PET_ROSTER.find((pet) => pet.id === id) ?? PET_ROSTER[0];
}

export function isKnownPet(id: string): boolean {
  return PET_ROSTER.some((pet) => pet.id === id);
}

export function isPetReady(id: string): boolean {
  const pet = findPet(id);
  return pet.animationStatus === 'ready' && pet.spritePath !== '';
}

// The stored pet preferences (which pet, what size) and whether the pet is
// enabled; local storage of the pages' common origin, shared by all windows.
import type { PetPreferences } from '../bridge/records';
import { DEFAULT_PET_ID, isKnownPet, isPetReady } from './roster';

export type { PetPreferences } from '../bridge/records';
export { PET_PREFERENCES_EVENT, PET_PREFERENCES_PAGE_EVENT } from '../bridge/DesktopBridge';

export type PetActivation = 'enabled' | 'disabled' | 'undecided';

export const PET_ID_STORAGE_KEY = 'veltrix.desktop.petId';
export const PET_SCALE_STORAGE_KEY = 'veltrix.desktop.petScale';
export const PET_ACTIVATION_STORAGE_KEY = 'veltrix.desktop.petActivation';

export const PET_SCALE_MIN = 0.6;
export const PET_SCALE_MAX = 1.4;
export const PET_SCALE_STEP = 0.02;
export const PET_SCALE_DEFAULT = 1;
/** The pet is drawn at scale x this ratio of the sprite cell. */
export const PET_RENDER_RATIO = 0.5;

/** An earlier name of the red octopus. */
const RENAMED_PETS: Record<string, string> = { byte: 'zevevor' };

export function clampPetScale(value: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return PET_SCALE_DEFAULT;
  const clamped = Math.min(PET_SCALE_MAX, Math.max(PET_SCALE_MIN, value));
  return Math.round(clamped * 100) / 100;
}

function readPetId(): string {
  const stored = localStorage.getItem(PET_ID_STORAGE_KEY);
  const renamed = stored !== null && Object.hasOwn(RENAMED_PETS, stored);
  const candidate = renamed ? RENAMED_PETS[stored] : stored;
  const petId = candidate !== null && isKnownPet(candidate) && isPetReady(candidate) ? candidate : DEFAULT_PET_ID;
  if (renamed) localStorage.setItem(PET_ID_STORAGE_KEY, petId);
  return petId;
}

function readPetScale(): number {
  const stored = localStorage.getItem(PET_SCALE_STORAGE_KEY);
  if (stored === null) return PET_SCALE_DEFAULT;
  return clampPetScale(Number(stored));
}

export function readPetPreferences(): PetPreferences {
  return { petId: readPetId(), scale: readPetScale() };
}

export function writePetPreferences(preferences: PetPreferences): void {
  localStorage.setItem(PET_ID_STORAGE_KEY, preferences.petId);
  localStorage.setItem(PET_SCALE_STORAGE_KEY, String(clampPetScale(preferences.scale)));
}

export function readPetActivation(): PetActivation {
  const stored = localStorage.getItem(PET_ACTIVATION_STORAGE_KEY);
  return stored === 'enabled' || stored === 'disabled' ? stored : 'undecided';
}

export function writePetActivation(activation: 'enabled' | 'disabled'): void {
  localStorage.setItem(PET_ACTIVATION_STORAGE_KEY, activation);
}

import { beforeEach, describe, expect, it } from 'vitest';
import {
  clampPetScale,
  readPetActivation,
  readPetPreferences,
  writePetActivation,
  writePetPreferences,
} from './preferences';

beforeEach(() => localStorage.clear());

describe('clampPetScale', () => {
  it.each([
    [1, 1],
    [1.237, 1.24],
    [1.235, 1.24],
    [0.605, 0.61],
    [0.1, 0.6],
    [2, 1.4],
    [-Infinity, 1],
    [Infinity, 1],
    [Number.NaN, 1],
  ])('%d gives %d', (value, clamped) => {
    expect(clampPetScale(value)).toBe(clamped);
  });
});

describe('readPetPreferences', () => {
  it('gives Zodod at scale 1 when nothing is stored', () => {
    expect(readPetPreferences()).toEqual({ petId: 'zodod', scale: 1 });
  });

  it.each([
    ['abc', 1],
    ['', 0.6],
    ['2', 1.4],
    ['1.237', 1.24],
    ['0.8', 0.8],
  ])('reads the stored scale %j as %d', (stored, scale) => {
    localStorage.setItem('veltrix.desktop.petScale', stored);
    expect(readPetPreferences().scale).toBe(scale);
  });

  it.each([
    ['direv', 'direv', 'direv'],
    ['byte', 'zevevor', 'zevevor'],
    ['nobody', 'zodod', 'nobody'],
  ])('reads the stored pet %j as %s and leaves %j stored', (stored, petId, after) => {
    localStorage.setItem('veltrix.desktop.petId', stored);
    expect(readPetPreferences().petId).toBe(petId);
    expect(localStorage.getItem('veltrix.desktop.petId')).toBe(after);
  });

  it('writes the pet as given and the scale clamped without trailing zeros', () => {
    writePetPreferences({ petId: 'dorur', scale: 1.2 });
    expect(localStorage.getItem('veltrix.desktop.petId')).toBe('dorur');
    expect(localStorage.getItem('veltrix.desktop.petScale')).toBe('1.2');
    writePetPreferences({ petId: 'dorur', scale: 3 });
    expect(localStorage.getItem('veltrix.desktop.petScale')).toBe('1.4');
    writePetPreferences({ petId: 'dorur', scale: 1.0 });
    expect(localStorage.getItem('veltrix.desktop.petScale')).toBe('1');
    expect(readPetPreferences()).toEqual({ petId: 'dorur', scale: 1 });
  });
});

describe('activation', () => {
  it.each([
    [null, 'undecided'],
    ['enabled', 'enabled'],
    ['disabled', 'disabled'],
    ['Enabled', 'undecided'],
  ])('reads %j as %s', (stored, activation) => {
    if (stored !== null) localStorage.setItem('veltrix.desktop.petActivation', stored);
    expect(readPetActivation()).toBe(activation);
  });

  it('stores what it is given', () => {
    writePetActivation('disabled');
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('disabled');
    writePetActivation('enabled');
    expect(readPetActivation()).toBe('enabled');
  });
});

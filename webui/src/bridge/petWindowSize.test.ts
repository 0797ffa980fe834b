import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { applyPetWindowSize, petWindowHeight, petWindowTarget, type PetWindowGeometry } from './petWindowSize';

const workArea = { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } };
const monitor = { name: 'screen', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, workArea, scaleFactor: 1 };

function at(x: number, y: number, width: number, height: number, scaleFactor = 1, withMonitor = true): PetWindowGeometry {
  return { position: { x, y }, size: { width, height }, scaleFactor, monitor: withMonitor ? monitor : null };
}

describe('pet window size', () => {
  it.each([
    [0.6, 128],
    [1, 170],
    [1.4, 212],
  ])('is %d x 104 + 66 logical px tall: %d', (scale, height) => {
    expect(petWindowHeight(scale)).toBe(height);
  });

  it('is 540 x 255 physical px at scale 1 and factor 1.5, and left alone within 1 px of that', () => {
    expect(petWindowTarget(1, at(100, 500, 360, 170, 1.5))).toEqual({ logical: { width: 360, height: 170 }, position: { x: 100, y: 415 } });
    expect(petWindowTarget(1, at(100, 500, 541, 254, 1.5))).toBeNull();
    expect(petWindowTarget(1, at(100, 500, 542, 255, 1.5))).not.toBeNull();
  });

  it('grows upward from its bottom edge, clamped into the work area', () => {
    expect(petWindowTarget(1.4, at(800, 700, 360, 170))?.position).toEqual({ x: 800, y: 658 });
    expect(petWindowTarget(1.4, at(1800, 20, 360, 170))?.position).toEqual({ x: 1560, y: 0 });
    expect(petWindowTarget(1.4, at(-50, 900, 360, 170))?.position).toEqual({ x: 0, y: 828 });
    expect(petWindowTarget(1.4, at(1800, 20, 360, 170, 1, false))?.position).toEqual({ x: 1800, y: -22 });
    const tiny = { ...monitor, workArea: { position: { x: 10, y: 20 }, size: { width: 200, height: 100 } } };
    expect(petWindowTarget(1, { ...at(500, 500, 300, 100), monitor: tiny })?.position).toEqual({ x: 10, y: 20 });
  });
});

describe('applyPetWindowSize', () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = installFakeShell('pet');
    fake.position = { x: 800, y: 700 };
    fake.answer('shell:window|outer_size', () => ({ width: 360, height: 170 }));
    fake.answer('shell:window|scale_factor', () => 1);
    fake.answer('shell:window|current_monitor', () => monitor);
  });
  afterEach(() => fake.uninstall());

  const changes = () => fake.calls.filter((c) => c.name === 'shell:window|set_size' || c.name === 'shell:window|set_position');

  it('sets the logical inner size, then the physical position', async () => {
    await applyPetWindowSize(1.4);
    expect(changes()).toEqual([
      { name: 'shell:window|set_size', args: { width: 360, height: 212 } },
      { name: 'shell:window|set_position', args: { x: 800, y: 658 } },
    ]);
  });

  it('changes nothing when the size matches or a read fails', async () => {
    await applyPetWindowSize(1);
    fake.answer('shell:window|scale_factor', () => Promise.reject(new Error('gone')));
    await expect(applyPetWindowSize(1.4)).rejects.toThrow('gone');
    expect(changes()).toEqual([]);
  });
});

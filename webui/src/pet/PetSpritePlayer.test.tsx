import { act, cleanup, render } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PetState } from './petState';
import { PetSpritePlayer } from './PetSpritePlayer';
import { findPet } from './roster';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function sprite() {
  return document.querySelector<HTMLElement>('.pet-sprite')!;
}

/** The cell shown, as [column, row]. */
function cell(): [number, number] {
  const [x, y] = sprite().style.backgroundPosition.split(' ').map((v) => -parseFloat(v));
  return [x / 192 + 0, y / 208 + 0];
}

function advance(ms: number) {
  act(() => vi.advanceTimersByTime(ms));
}

function show(state: PetState, petId = 'zodod') {
  return <PetSpritePlayer pet={findPet(petId)} state={state} />;
}

describe('PetSpritePlayer', () => {
  it('shows each frame for its own time and loops the playlist', () => {
    render(show('idle'));
    expect(sprite().className).toBe('pet-sprite pet-sprite--idle');
    expect(sprite().getAttribute('role')).toBe('img');
    expect(sprite().getAttribute('aria-label')).toBe('Zodod pet state: idle; action: 呼吸和眨眼');
    expect(sprite().style.backgroundImage).toBe('url("/pet/zodod.webp?v=20260801-boundary-fix")');
    expect(cell()).toEqual([0, 0]);
    advance(1099);
    expect(cell()).toEqual([0, 0]);
    advance(1);
    expect(cell()).toEqual([1, 0]);
    advance(160 + 180 + 260 + 260);
    expect(cell()).toEqual([5, 0]);
    advance(1300);
    expect(cell()).toEqual([0, 8]);
    expect(sprite().getAttribute('aria-label')).toBe('Zodod pet state: idle; action: 观察案件');
    advance(260 + 280 + 260 + 320 + 360 + 720);
    expect(cell()).toEqual([0, 0]);
    advance(1100 + 160 + 180 + 260 + 260 + 1300);
    expect(cell()).toEqual([0, 0]);
    advance(1100);
    expect(cell()).toEqual([1, 0]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('starts the new playlist at its first frame when the state changes mid-clip', () => {
    const { rerender } = render(show('changed'));
    advance(1050 + 1340 + 2200 + 1100 + 160);
    expect(cell()).toEqual([2, 0]);
    expect(sprite().getAttribute('aria-label')).toBe('Zodod pet state: changed; action: 呼吸和眨眼');
    rerender(show('quiet'));
    expect(cell()).toEqual([0, 0]);
    expect(sprite().getAttribute('aria-label')).toBe('Zodod pet state: quiet; action: 安静休息');
    advance(1799);
    expect(cell()).toEqual([0, 0]);
    advance(1 + 260 + 320 + 420 + 420);
    expect(cell()).toEqual([5, 0]);
    advance(1999);
    expect(cell()).toEqual([5, 0]);
    advance(1);
    expect(cell()).toEqual([0, 0]);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('plays all eight columns of the alarm', () => {
    render(show('error'));
    const columns = new Set<number>();
    for (const ms of [200, 200, 220, 240, 260, 260, 280]) {
      columns.add(cell()[0]);
      expect(cell()[1]).toBe(5);
      advance(ms);
    }
    columns.add(cell()[0]);
    expect([...columns]).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
  });

  it('keeps the clip and frame when the pet changes, and only changes the sheet', () => {
    const { rerender } = render(show('idle'));
    advance(1100 + 160);
    rerender(show('idle', 'direv'));
    expect(cell()).toEqual([2, 0]);
    expect(sprite().style.backgroundImage).toBe('url("/pet/direv.webp?v=20260801-boundary-fix")');
    expect(sprite().getAttribute('aria-label')).toBe('Direv pet state: idle; action: 呼吸和眨眼');
  });

  it('draws frames without rendering, and stops its timer on unmount', () => {
    const renders = vi.fn();
    const { unmount } = render(
      <Profiler id="pet" onRender={renders}>
        {show('syncing')}
      </Profiler>,
    );
    advance(20_000);
    expect(renders).toHaveBeenCalledTimes(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

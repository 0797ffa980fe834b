// The clips of the pet's sprite sheets and the clips played for each state.
import type { PetState } from './petState';

export const SPRITE_CELL_WIDTH = 192;
export const SPRITE_CELL_HEIGHT = 208;
export const SPRITE_SHEET_WIDTH = 1536;
export const SPRITE_SHEET_HEIGHT = 2288;

export interface AnimationClip {
  label: string;
  row: number;
  frames: readonly number[];
  durations: readonly number[];
}

function clip(label: string, row: number, durations: readonly number[]): AnimationClip {
  return { label, row, frames: durations.map((_, frame) => frame), durations };
}

export const BREATHE_CLIP = clip('呼吸和眨眼', 0, [1100, 160, 180, 260, 260, 1300]);
export const WATCH_CLIP = clip('观察案件', 8, [260, 280, 260, 320, 360, 720]);
const JUMP_CLIP = clip('跳起来提醒', 4, [180, 150, 180, 180, 360]);
const WAVE_CLIP = clip('挥手提醒', 3, [220, 180, 220, 720]);
const WAIT_CLIP = clip('等待处理', 6, [260, 260, 260, 260, 280, 720]);
const SYNC_CLIP = clip('同步处理中', 7, [180, 180, 200, 200, 240, 560]);
const ALARM_CLIP = clip('异常警报', 5, [200, 200, 220, 240, 260, 260, 280, 720]);
const LOOK_CLIP = clip('等待查看', 6, [280, 280, 300, 300, 320, 800]);
const REST_CLIP = clip('安静休息', 0, [1800, 260, 320, 420, 420, 2000]);

export const PET_PLAYLISTS: Readonly<Record<PetState, readonly AnimationClip[]>> = {
  idle: [BREATHE_CLIP, WATCH_CLIP, BREATHE_CLIP],
  changed: [JUMP_CLIP, WAVE_CLIP, WATCH_CLIP, BREATHE_CLIP],
  due: [WAIT_CLIP, WATCH_CLIP, BREATHE_CLIP],
  syncing: [SYNC_CLIP, WATCH_CLIP, BREATHE_CLIP],
  error: [ALARM_CLIP, LOOK_CLIP, BREATHE_CLIP],
  quiet: [REST_CLIP],
};

/** The background position that shows a frame of a clip. */
export function spriteCellPosition(clip: AnimationClip, frame: number): string {
  return `${-clip.frames[frame] * SPRITE_CELL_WIDTH}px ${-clip.row * SPRITE_CELL_HEIGHT}px`;
}

import { describe, expect, it } from 'vitest';
import { PET_PLAYLISTS } from './clips';

const shape = (state: keyof typeof PET_PLAYLISTS) =>
  PET_PLAYLISTS[state].map((clip) => [clip.label, clip.row, clip.frames.length, clip.durations.join(' ')]);

describe('playlists', () => {
  it('play the clips of each state in order', () => {
    expect(Object.keys(PET_PLAYLISTS).sort()).toEqual(['changed', 'due', 'error', 'idle', 'quiet', 'syncing']);
    const breathe = ['呼吸和眨眼', 0, 6, '1100 160 180 260 260 1300'];
    const watch = ['观察案件', 8, 6, '260 280 260 320 360 720'];
    expect(shape('idle')).toEqual([breathe, watch, breathe]);
    expect(shape('changed')).toEqual([['跳起来提醒', 4, 5, '180 150 180 180 360'], ['挥手提醒', 3, 4, '220 180 220 720'], watch, breathe]);
    expect(shape('due')).toEqual([['等待处理', 6, 6, '260 260 260 260 280 720'], watch, breathe]);
    expect(shape('syncing')).toEqual([['同步处理中', 7, 6, '180 180 200 200 240 560'], watch, breathe]);
    expect(shape('error')).toEqual([['异常警报', 5, 8, '200 200 220 240 260 260 280 720'], ['等待查看', 6, 6, '280 280 300 300 320 800'], breathe]);
    expect(shape('quiet')).toEqual([['安静休息', 0, 6, '1800 260 320 420 420 2000']]);
  });

  it('number the frames of every clip from 0 with one duration each', () => {
    for (const playlist of Object.values(PET_PLAYLISTS)) {
      for (const clip of playlist) {
        expect(clip.frames).toEqual(clip.durations.map((_, index) => index));
      }
    }
  });
});

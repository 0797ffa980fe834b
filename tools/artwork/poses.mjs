// The pose of every frame of every played row of a sprite sheet. Rows 1, 2,
// 9 and 10 are not played and stay empty.

const base = {
  bob: 0,
  shakeX: 0,
  squash: 1,
  eyes: 1,
  look: 0,
  armL: 18,
  armR: 18,
  mouth: 'smile',
  wiggle: 0,
  shadow: 1,
  fx: null,
};

const pose = (overrides) => ({ ...base, ...overrides });

export const SHEET_ROWS = {
  // breathing and blinking
  0: [
    pose({}),
    pose({ eyes: 0.45, squash: 1.01 }),
    pose({ eyes: 0, squash: 1.02 }),
    pose({ squash: 1.03, bob: -1, wiggle: 1 }),
    pose({ squash: 1.045, bob: -2, wiggle: 2 }),
    pose({ squash: 1.01, wiggle: 3 }),
  ],
  // waving
  3: [
    pose({ armR: 120, mouth: 'open', fx: { type: 'wave', phase: 0 } }),
    pose({ armR: 160, mouth: 'open', bob: -1, fx: { type: 'wave', phase: 1 } }),
    pose({ armR: 120, mouth: 'open', fx: { type: 'wave', phase: 0 } }),
    pose({ armR: 150, mouth: 'smile', bob: -1, wiggle: 1, fx: { type: 'wave', phase: 1 } }),
  ],
  // jumping
  4: [
    pose({ squash: 1.14, bob: 3, armL: 40, armR: 40, shadow: 1.05 }),
    pose({ squash: 0.9, bob: -18, armL: 130, armR: 130, mouth: 'open', shadow: 0.8, wiggle: 1 }),
    pose({ squash: 1, bob: -34, armL: 155, armR: 155, mouth: 'open', shadow: 0.65, wiggle: 2, fx: { type: 'sparkle' } }),
    pose({ squash: 0.94, bob: -16, armL: 100, armR: 100, mouth: 'open', shadow: 0.8, wiggle: 3 }),
    pose({ squash: 1.1, bob: 2, armL: 30, armR: 30, shadow: 1.05 }),
  ],
  // alarm
  5: Array.from({ length: 8 }, (_, i) =>
    pose({
      shakeX: [-4, 4, -4, 4, -3, 3, -2, 0][i],
      eyes: 1.15,
      mouth: 'o',
      armL: i % 2 ? 70 : 95,
      armR: i % 2 ? 95 : 70,
      wiggle: i,
      fx: { type: 'alarm', phase: (i % 4) / 3 },
    }),
  ),
  // waiting, also used for "waiting to be looked at"
  6: [
    pose({ look: -1, mouth: 'flat', fx: { type: 'wait', flipped: false, sand: 0 } }),
    pose({ look: -1, mouth: 'flat', wiggle: 1, fx: { type: 'wait', flipped: false, sand: 1 } }),
    pose({ look: 0, mouth: 'flat', fx: { type: 'wait', flipped: false, sand: 2 } }),
    pose({ look: 1, mouth: 'flat', wiggle: 2, fx: { type: 'wait', flipped: false, sand: 3 } }),
    pose({ look: 1, mouth: 'flat', eyes: 0.7, fx: { type: 'wait', flipped: false, sand: 4 } }),
    pose({ look: 0, mouth: 'smile', wiggle: 3, fx: { type: 'wait', flipped: true, sand: 0 } }),
  ],
  // syncing
  7: Array.from({ length: 6 }, (_, i) =>
    pose({ look: 0.6, eyes: 0.9, armR: 60, mouth: 'flat', wiggle: i, fx: { type: 'sync', angle: (i * Math.PI) / 3 } }),
  ),
  // watching the cases
  8: [
    pose({ look: -1, fx: { type: 'watch', side: -1, step: 0 } }),
    pose({ look: -0.6, wiggle: 1, fx: { type: 'watch', side: -1, step: 1 } }),
    pose({ look: 0, fx: { type: 'watch', side: 1, step: 0 } }),
    pose({ look: 0.6, wiggle: 2, fx: { type: 'watch', side: 1, step: 1 } }),
    pose({ look: 1, fx: { type: 'watch', side: 1, step: 2 } }),
    pose({ look: 0, eyes: 0.85, wiggle: 3 }),
  ],
};

export const PREVIEW_POSE = pose({ armR: 120, mouth: 'open' });

// The four pets, each drawn in a 192 x 208 cell standing on the ground line.
import {
  GROUND_Y,
  arc,
  capsule,
  cheeks,
  circle,
  effects,
  ellipse,
  eyes,
  limbEnd,
  mouth,
  polygon,
  roundRect,
  shadow,
} from './parts.mjs';

function frame(pose) {
  return { cx: 96 + pose.shakeX, feet: GROUND_Y - 2 + pose.bob, w: pose.squash, h: 1 / pose.squash };
}

// Zodod: a round radar doll in deep blue and sky blue.
function zodod(p, pose) {
  const { cx, feet, w, h } = frame(pose);
  const navy = '#1e3f91';
  const line = '#0e1f4d';
  const sky = '#8fd3f6';
  shadow(p, 96, pose.shadow, 34);
  for (const side of [-1, 1]) p.draw(ellipse(cx + side * 14, feet - 5, 11, 7), navy, { outline: line });
  const bodyY = feet - 28 * h;
  for (const [side, angle] of [[-1, pose.armL], [1, pose.armR]]) {
    const [x, y] = limbEnd(cx + side * 24 * w, bodyY - 8 * h, angle, 22, side);
    p.draw(capsule(cx + side * 22 * w, bodyY - 8 * h, x, y, 6.5), navy, { outline: line });
    p.draw(circle(x, y, 6), sky, { outline: line, width: 1.6 });
  }
  p.draw(ellipse(cx, bodyY, 30 * w, 25 * h), navy, { outline: line });
  p.draw(ellipse(cx, bodyY + 3 * h, 17 * w, 13 * h), sky);
  p.draw(circle(cx, bodyY + 2 * h, 4), '#ffffff', { outline: line, width: 1.2 });
  const headY = bodyY - 52 * h;
  const tip = headY - 40 * h;
  p.draw(capsule(cx, headY - 30 * h, cx, tip - 8, 2.6), line);
  const sweep = pose.fx?.type === 'watch' ? pose.fx.side * 0.35 : pose.wiggle % 2 ? 0.12 : -0.12;
  p.draw(arc(cx, tip - 6, 15, Math.PI * 0.15 + sweep + Math.PI, Math.PI * 0.85 + sweep + Math.PI, 3.5), sky, { outline: line, width: 1.6 });
  p.draw(circle(cx, tip - 8, 4.5), '#f5c542', { outline: line, width: 1.4 });
  p.draw(ellipse(cx, headY, 44 * w, 38 * h), navy, { outline: line });
  p.draw(ellipse(cx, headY + 5 * h, 33 * w, 25 * h), '#d6f0fd');
  eyes(p, { cx, cy: headY + 3 * h, gap: 13, rx: 5.5, ry: 8, open: pose.eyes, look: pose.look, ink: line });
  cheeks(p, cx, headY + 14 * h, 23);
  mouth(p, pose.mouth, cx, headY + 16 * h, 6, line);
  effects(p, pose, { headTop: [cx, headY - 38 * h], center: [cx, headY + 10], handR: limbEnd(cx + 24, bodyY - 8, pose.armR, 22, 1) });
}

// Dorur: a folder in cream white with coloured tabs.
function dorur(p, pose) {
  const { cx, feet, w, h } = frame(pose);
  const cream = '#fbf4e2';
  const back = '#efe0bb';
  const line = '#7a5a3a';
  shadow(p, 96, pose.shadow, 38);
  for (const side of [-1, 1]) {
    p.draw(capsule(cx + side * 16, feet - 22, cx + side * 18, feet - 6, 4), line);
    p.draw(ellipse(cx + side * 20, feet - 4, 9, 5.5), '#5b8def', { outline: line, width: 1.6 });
  }
  const bodyY = feet - 64 * h;
  const top = bodyY - 46 * h;
  for (const [side, angle] of [[-1, pose.armL], [1, pose.armR]]) {
    const [x, y] = limbEnd(cx + side * 46 * w, bodyY + 4, angle, 26, side);
    p.draw(capsule(cx + side * 44 * w, bodyY + 4, x, y, 4), line);
    p.draw(circle(x, y, 5.5), cream, { outline: line, width: 1.6 });
  }
  p.draw(roundRect(cx - 22 * w, top - 4, 20 * w, 9, 4), back, { outline: line });
  p.draw(roundRect(cx, bodyY - 4 * h, 48 * w, 44 * h, 10), back, { outline: line });
  const tabs = [['#f06b5b', -8], ['#f5c542', 12], ['#4bb6a4', 30]];
  for (const [color, dx] of tabs) {
    p.draw(roundRect(cx + dx * w, top + 2 + (pose.wiggle % 2 && dx === 12 ? -3 : 0), 7, 9, 3), color, { outline: line, width: 1.6 });
  }
  p.draw(roundRect(cx + 47 * w, bodyY - 18 * h, 7, 8, 3), '#5b8def', { outline: line, width: 1.6 });
  p.draw(roundRect(cx, bodyY + 4 * h, 50 * w, 40 * h, 10), cream, { outline: line });
  p.draw(roundRect(cx, bodyY + 28 * h, 20, 5, 2.5), '#f2d28b', { outline: line, width: 1.2 });
  eyes(p, { cx, cy: bodyY - 4 * h, gap: 16, rx: 5.5, ry: 7.5, open: pose.eyes, look: pose.look, ink: '#2b2118' });
  cheeks(p, cx, bodyY + 8 * h, 27);
  mouth(p, pose.mouth, cx, bodyY + 9 * h, 6, '#2b2118');
  effects(p, pose, { headTop: [cx, top], center: [cx, bodyY], handR: limbEnd(cx + 46, bodyY + 4, pose.armR, 26, 1) });
}

// Direv: a little owl in teal with warm yellow.
function direv(p, pose) {
  const { cx, feet, w, h } = frame(pose);
  const teal = '#1f9e96';
  const dark = '#0e5a56';
  const yellow = '#f5c14b';
  shadow(p, 96, pose.shadow, 36);
  for (const side of [-1, 1]) {
    for (const toe of [-5, 0, 5]) p.draw(capsule(cx + side * 14, feet - 8, cx + side * 14 + toe, feet - 1, 2.8), '#f08a2e');
  }
  const bodyY = feet - 56 * h;
  const top = bodyY - 54 * h;
  for (const side of [-1, 1]) {
    p.draw(polygon([[cx + side * 18 * w, top + 14], [cx + side * 38 * w, top - 8], [cx + side * 38 * w, top + 22]]), teal, { outline: dark });
  }
  for (const [side, angle] of [[-1, pose.armL], [1, pose.armR]]) {
    const t = (angle * Math.PI) / 180;
    const [x, y] = limbEnd(cx + side * 38 * w, bodyY - 6, angle, 16, side);
    p.draw(ellipse(x, y, 10, 22, -side * t), '#17807a', { outline: dark });
  }
  p.draw(ellipse(cx, bodyY, 44 * w, 54 * h), teal, { outline: dark });
  p.draw(ellipse(cx, bodyY + 16 * h, 27 * w, 30 * h), '#eaf5e4');
  for (const [dx, dy] of [[-10, 10], [10, 10], [0, 22], [-12, 32], [12, 32]]) {
    p.draw(arc(cx + dx, bodyY + dy * h, 4.5, 0.15 * Math.PI, 0.85 * Math.PI, 1.3), '#7cc9bf');
  }
  const eyeY = bodyY - 24 * h;
  for (const side of [-1, 1]) {
    p.draw(circle(cx + side * 18, eyeY, 16), yellow, { outline: dark });
    p.draw(circle(cx + side * 18, eyeY, 11.5), '#ffffff');
  }
  eyes(p, { cx, cy: eyeY, gap: 18, rx: 6, ry: 7.5, open: pose.eyes, look: pose.look, ink: '#15213d' });
  p.draw(polygon([[cx - 6, eyeY + 12], [cx + 6, eyeY + 12], [cx, eyeY + 22]]), '#f08a2e', { outline: dark, width: 1.4 });
  if (pose.mouth === 'open' || pose.mouth === 'o') p.draw(ellipse(cx, eyeY + 21, 3.5, 2.5), '#7a2634');
  effects(p, pose, { headTop: [cx, top], center: [cx, bodyY], handR: limbEnd(cx + 38, bodyY - 6, pose.armR, 32, 1) });
}

// Zevevor: a red octopus in coral and cream.
function zevevor(p, pose) {
  const { cx, feet, w, h } = frame(pose);
  const coral = '#ef5b4c';
  const line = '#9e2f27';
  const cream = '#fff3e2';
  shadow(p, 96, pose.shadow, 44);
  const headY = feet - 78 * h;
  const base = headY + 30 * h;
  for (let i = 0; i < 6; i++) {
    const spread = (i - 2.5) * 13 * w;
    const sway = Math.sin(pose.wiggle * 1.3 + i) * 3;
    const knee = [cx + spread * 1.25 + sway, base + 24 * h];
    const end = [cx + spread * 1.6 - sway, feet - 6];
    p.draw(capsule(cx + spread, base, knee[0], knee[1], 7), coral, { outline: line });
    p.draw(capsule(knee[0], knee[1], end[0], end[1], 5.5), coral, { outline: line });
    p.draw(circle(end[0] + (spread > 0 ? 5 : -5), end[1] - 1, 4), coral, { outline: line, width: 1.8 });
  }
  for (const [side, angle] of [[-1, pose.armL], [1, pose.armR]]) {
    const shoulder = [cx + side * 38 * w, base - 4];
    const elbow = limbEnd(shoulder[0], shoulder[1], angle + 20, 16, side);
    const hand = limbEnd(elbow[0], elbow[1], angle - 10, 16, side);
    p.draw(capsule(shoulder[0], shoulder[1], elbow[0], elbow[1], 6.5), coral, { outline: line });
    p.draw(capsule(elbow[0], elbow[1], hand[0], hand[1], 5), coral, { outline: line });
    p.draw(circle(hand[0], hand[1], 2.4), cream);
  }
  p.draw(ellipse(cx, headY, 46 * w, 44 * h), coral, { outline: line });
  for (const [dx, dy, r] of [[-22, -26, 6], [-6, -34, 4.5], [16, -28, 7], [30, -12, 4]]) {
    p.draw(circle(cx + dx * w, headY + dy * h, r), cream, { alpha: 0.9 });
  }
  for (const side of [-1, 1]) p.draw(ellipse(cx + side * 15, headY + 6 * h, 11, 12), '#ffffff', { outline: line, width: 1.6 });
  eyes(p, { cx, cy: headY + 7 * h, gap: 15, rx: 5.5, ry: 7.5, open: pose.eyes, look: pose.look, ink: '#2a1220' });
  cheeks(p, cx, headY + 20 * h, 28, 5);
  mouth(p, pose.mouth, cx, headY + 22 * h, 5.5, '#2a1220');
  effects(p, pose, { headTop: [cx, headY - 44 * h], center: [cx, headY + 20], handR: limbEnd(cx + 38, base - 4, pose.armR, 32, 1) });
}

export const CHARACTERS = {
  zodod: { draw: zodod, backdrop: '#dcefff' },
  dorur: { draw: dorur, backdrop: '#fbf1d9' },
  direv: { draw: direv, backdrop: '#dff3ee' },
  zevevor: { draw: zevevor, backdrop: '#ffe6df' },
};

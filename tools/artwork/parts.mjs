// Parts every character shares: eyes, mouths, arms, the ground shadow and the
// effects of the clips (alarm, sync, waiting, watching, waving, sparkles).
import { arc, capsule, circle, ellipse, polygon, ring, roundRect } from './shapes.mjs';

export const CELL_WIDTH = 192;
export const CELL_HEIGHT = 208;
export const GROUND_Y = 194;
const INK = '#172243';

export function limbEnd(x, y, angleDegrees, length, side) {
  const t = (angleDegrees * Math.PI) / 180;
  return [x + side * Math.sin(t) * length, y + Math.cos(t) * length];
}

export function shadow(p, cx, size, widthUnits = 36) {
  p.draw(ellipse(cx, GROUND_Y, widthUnits * size, 6 * size), '#172243', { alpha: 0.16 });
}

export function eyes(p, { cx, cy, gap, rx, ry, open, look, ink = INK, glint = '#ffffff' }) {
  for (const side of [-1, 1]) {
    const x = cx + side * gap + look * rx * 0.55;
    if (open < 0.2) {
      p.draw(arc(x, cy - ry * 0.1, rx * 0.9, 0.15 * Math.PI, 0.85 * Math.PI, 1.6), ink);
      continue;
    }
    const height = Math.max(1.6, ry * Math.min(open, 1.2));
    p.draw(ellipse(x, cy, rx * (open > 1 ? 1.1 : 1), height), ink);
    if (open > 0.6) p.draw(circle(x - rx * 0.35, cy - height * 0.4, Math.max(1.4, rx * 0.38)), glint);
  }
}

export function mouth(p, type, cx, cy, size, ink = INK) {
  if (type === 'open') {
    p.draw(ellipse(cx, cy + size * 0.2, size * 0.8, size * 0.65), '#7a2634', { outline: ink, width: 1.2 });
  } else if (type === 'o') {
    p.draw(ellipse(cx, cy + size * 0.2, size * 0.5, size * 0.7), '#7a2634', { outline: ink, width: 1.2 });
  } else if (type === 'flat') {
    p.draw(capsule(cx - size * 0.6, cy + size * 0.3, cx + size * 0.6, cy + size * 0.3, 1.5), ink);
  } else {
    p.draw(arc(cx, cy - size * 0.3, size, 0.2 * Math.PI, 0.8 * Math.PI, 1.7), ink);
  }
}

export function cheeks(p, cx, cy, gap, r = 4.5) {
  for (const side of [-1, 1]) p.draw(circle(cx + side * gap, cy, r), '#f27c8c', { alpha: 0.45 });
}

/** Effects drawn over the character; `anchor` gives its head top and hands. */
export function effects(p, pose, anchor) {
  const fx = pose.fx;
  if (!fx) return;
  const [hx, hy] = anchor.headTop;
  if (fx.type === 'alarm') {
    const [cx, cy] = anchor.center;
    const room = Math.min(cx, CELL_WIDTH - cx, cy, CELL_HEIGHT - cy) - 5;
    p.draw(ring(cx, cy, Math.min(room, 62 + fx.phase * 18), 3), '#e5484d', { alpha: 0.45 - fx.phase * 0.3 });
    badge(p, hx + 44, hy + 6, '#e5484d');
    p.draw(capsule(hx + 44, hy - 1, hx + 44, hy + 7, 2.4), '#ffffff');
    p.draw(circle(hx + 44, hy + 12.5, 2.4), '#ffffff');
  } else if (fx.type === 'sync') {
    const cx = hx + 46;
    const cy = hy + 8;
    p.draw(circle(cx, cy, 15), '#ffffff', { outline: '#2f80ed', width: 1.5, alpha: 0.95 });
    for (const offset of [0, Math.PI]) {
      const a0 = fx.angle + offset;
      const a1 = a0 + 0.62 * Math.PI;
      p.draw(arc(cx, cy, 9, a0, a1, 2), '#2f80ed');
      const tipX = cx + 9 * Math.cos(a1);
      const tipY = cy + 9 * Math.sin(a1);
      const dirX = -Math.sin(a1);
      const dirY = Math.cos(a1);
      p.draw(
        polygon([
          [tipX + dirX * 5, tipY + dirY * 5],
          [tipX - dirY * 4.5, tipY + dirX * 4.5],
          [tipX + dirY * 4.5, tipY - dirX * 4.5],
        ]),
        '#2f80ed',
      );
    }
  } else if (fx.type === 'wait') {
    hourglass(p, hx + 44, hy + 8, fx.flipped, fx.sand);
  } else if (fx.type === 'watch') {
    const x = hx + fx.side * 40;
    const y = hy + 26;
    for (let i = 0; i <= fx.step; i++) {
      const r = 8 + i * 7;
      const start = fx.side > 0 ? -0.28 * Math.PI : 0.72 * Math.PI;
      p.draw(arc(x, y, r, start, start + 0.56 * Math.PI, 1.8), '#3f8fe0', { alpha: 0.9 - i * 0.22 });
    }
  } else if (fx.type === 'wave') {
    const [x, y] = anchor.handR;
    for (let i = 0; i < 2; i++) {
      const r = 10 + i * 6 + fx.phase * 2;
      p.draw(arc(x, y, r, -0.45 * Math.PI, -0.05 * Math.PI, 1.5), '#f5a524', { alpha: 0.85 - i * 0.3 });
    }
  } else if (fx.type === 'sparkle') {
    star(p, hx - 40, hy + 4, 7, '#f5c542');
    star(p, hx + 42, hy - 2, 9, '#f5c542');
    star(p, hx + 30, hy + 30, 5, '#ffffff');
  }
}

function badge(p, x, y, color) {
  p.draw(circle(x, y, 12.5), color, { outline: '#ffffff', width: 2 });
}

function star(p, x, y, r, color) {
  const points = [];
  for (let i = 0; i < 8; i++) {
    const t = (i * Math.PI) / 4 - Math.PI / 2;
    const reach = i % 2 ? r * 0.35 : r;
    points.push([x + Math.cos(t) * reach, y + Math.sin(t) * reach]);
  }
  p.draw(polygon(points), color, { outline: '#b7791f', width: 0.8 });
}

function hourglass(p, x, y, flipped, sand) {
  p.draw(roundRect(x, y, 13, 16, 5), '#ffffff', { outline: '#6b7a99', width: 1.4, alpha: 0.95 });
  p.draw(capsule(x - 8, y - 11, x + 8, y - 11, 1.6), '#6b7a99');
  p.draw(capsule(x - 8, y + 11, x + 8, y + 11, 1.6), '#6b7a99');
  const top = flipped ? 1 : 1 - sand / 5;
  const bottom = flipped ? 0 : sand / 5;
  if (top > 0.05) p.draw(polygon([[x - 6 * top, y - 9 + (1 - top) * 7], [x + 6 * top, y - 9 + (1 - top) * 7], [x, y - 1]]), '#f5a524');
  if (bottom > 0.05) p.draw(polygon([[x - 6 * bottom, y + 9], [x + 6 * bottom, y + 9], [x, y + 9 - 7 * bottom]]), '#f5a524');
  p.draw(capsule(x, y - 1, x, y + 8, 0.8), '#f5a524', { alpha: flipped ? 0 : 0.9 });
}

export { arc, capsule, circle, ellipse, polygon, ring, roundRect };

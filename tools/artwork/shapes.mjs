// Signed distance functions (negative inside) in drawing units.

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

export function circle(cx, cy, r) {
  return { box: [cx - r, cy - r, cx + r, cy + r], sdf: (x, y) => Math.hypot(x - cx, y - cy) - r };
}

export function ellipse(cx, cy, rx, ry, angle = 0) {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const reach = Math.max(rx, ry);
  return {
    box: [cx - reach, cy - reach, cx + reach, cy + reach],
    sdf: (x, y) => {
      const dx = x - cx;
      const dy = y - cy;
      const u = dx * cos + dy * sin;
      const v = -dx * sin + dy * cos;
      const k = Math.hypot(u / rx, v / ry);
      if (k < 1e-6) return -Math.min(rx, ry);
      const gradient = Math.hypot(u / (rx * rx), v / (ry * ry)) / k;
      return (k - 1) / gradient;
    },
  };
}

export function roundRect(cx, cy, halfWidth, halfHeight, radius) {
  return {
    box: [cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight],
    sdf: (x, y) => {
      const qx = Math.abs(x - cx) - halfWidth + radius;
      const qy = Math.abs(y - cy) - halfHeight + radius;
      return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radius;
    },
  };
}

export function capsule(x1, y1, x2, y2, r) {
  const ex = x2 - x1;
  const ey = y2 - y1;
  const length2 = ex * ex + ey * ey || 1e-9;
  return {
    box: [Math.min(x1, x2) - r, Math.min(y1, y2) - r, Math.max(x1, x2) + r, Math.max(y1, y2) + r],
    sdf: (x, y) => {
      const t = clamp(((x - x1) * ex + (y - y1) * ey) / length2, 0, 1);
      return Math.hypot(x - x1 - ex * t, y - y1 - ey * t) - r;
    },
  };
}

export function polygon(points) {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  return {
    box: [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)],
    sdf: (x, y) => {
      let best = Infinity;
      let sign = 1;
      for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
        const [vix, viy] = points[i];
        const [vjx, vjy] = points[j];
        const ex = vjx - vix;
        const ey = vjy - viy;
        const wx = x - vix;
        const wy = y - viy;
        const t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey || 1e-9), 0, 1);
        best = Math.min(best, Math.hypot(wx - ex * t, wy - ey * t));
        const c1 = y >= viy;
        const c2 = y < vjy;
        const c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
      }
      return sign * best;
    },
  };
}

/** A stroke of width 2w along the circle of radius r from angle a0 to a1 (radians, y down). */
export function arc(cx, cy, r, a0, a1, w) {
  const span = a1 - a0;
  const ends = [
    [cx + r * Math.cos(a0), cy + r * Math.sin(a0)],
    [cx + r * Math.cos(a1), cy + r * Math.sin(a1)],
  ];
  return {
    box: [cx - r - w, cy - r - w, cx + r + w, cy + r + w],
    sdf: (x, y) => {
      let angle = Math.atan2(y - cy, x - cx) - a0;
      angle = ((angle % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
      if (angle <= span) return Math.abs(Math.hypot(x - cx, y - cy) - r) - w;
      return Math.min(...ends.map(([ex, ey]) => Math.hypot(x - ex, y - ey))) - w;
    },
  };
}

export function ring(cx, cy, r, w) {
  return { box: [cx - r - w, cy - r - w, cx + r + w, cy + r + w], sdf: (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - r) - w };
}

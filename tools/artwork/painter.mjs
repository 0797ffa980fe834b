// Draws shapes into a clipped region of a raster, mapping drawing units to
// pixels by an offset and a scale.
import { parseColor } from './raster.mjs';

export class Painter {
  constructor(raster, { originX = 0, originY = 0, scale = 1, clip } = {}) {
    this.raster = raster;
    this.originX = originX;
    this.originY = originY;
    this.scale = scale;
    this.clip = clip ?? [0, 0, raster.width, raster.height];
  }

  /**
   * Fills a shape; with `outline` a band of `width` units around it is drawn
   * first in that colour.
   */
  draw(shape, fill, { alpha = 1, outline, width = 2.2 } = {}) {
    const s = this.scale;
    const grow = outline ? width : 0;
    const [bx0, by0, bx1, by1] = shape.box;
    const x0 = Math.max(this.clip[0], Math.floor(this.originX + (bx0 - grow) * s) - 2);
    const y0 = Math.max(this.clip[1], Math.floor(this.originY + (by0 - grow) * s) - 2);
    const x1 = Math.min(this.clip[2], Math.ceil(this.originX + (bx1 + grow) * s) + 2);
    const y1 = Math.min(this.clip[3], Math.ceil(this.originY + (by1 + grow) * s) + 2);
    const fillColor = parseColor(fill, alpha);
    const outlineColor = outline ? parseColor(outline, alpha) : null;
    for (let py = y0; py < y1; py++) {
      for (let px = x0; px < x1; px++) {
        const d = shape.sdf((px + 0.5 - this.originX) / s, (py + 0.5 - this.originY) / s) * s;
        if (outlineColor) {
          const outer = Math.min(1, Math.max(0, 0.5 - (d - grow * s)));
          if (outer > 0) this.raster.blend(px, py, outlineColor, outer);
        }
        const inner = Math.min(1, Math.max(0, 0.5 - d));
        if (inner > 0) this.raster.blend(px, py, fillColor, inner);
      }
    }
  }
}

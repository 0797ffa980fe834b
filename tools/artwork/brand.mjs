// The brand mark: a blue rounded square with a white "V" and a sky-blue blip.
import { Painter } from './painter.mjs';
import { Raster } from './raster.mjs';
import { capsule, circle, ring, roundRect } from './shapes.mjs';

export function drawBrandMark(size = 256) {
  const raster = new Raster(size, size);
  const p = new Painter(raster, { scale: size / 256 });
  p.draw(roundRect(128, 128, 116, 116, 52), '#1e3f91');
  p.draw(circle(128, 128, 96), '#2b5bc4');
  p.draw(ring(128, 128, 80, 3), '#8fd3f6', { alpha: 0.45 });
  p.draw(capsule(86, 88, 124, 172, 15), '#ffffff');
  p.draw(capsule(124, 172, 170, 84, 15), '#ffffff');
  p.draw(circle(178, 70, 15), '#8fd3f6', { outline: '#1e3f91', width: 5 });
  return raster;
}

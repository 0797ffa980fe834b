#!/usr/bin/env node
// Draws the pets' sprite sheets and previews and the brand mark into
// webui/public. Needs cwebp (Debian package "webp") for the WebP files.
//   node tools/artwork/generate.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CHARACTERS } from './characters.mjs';
import { CELL_HEIGHT, CELL_WIDTH } from './parts.mjs';
import { drawBrandMark } from './brand.mjs';
import { Painter } from './painter.mjs';
import { PREVIEW_POSE, SHEET_ROWS } from './poses.mjs';
import { Raster, encodePng } from './raster.mjs';
import { circle } from './shapes.mjs';

const COLUMNS = 8;
const ROWS = 11;
const PREVIEW_SIZE = 512;

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const publicDir = join(root, 'webui', 'public');
const scratch = mkdtempSync(join(tmpdir(), 'veltrix-artwork-'));

function writeWebp(raster, target) {
  const png = join(scratch, 'frame.png');
  writeFileSync(png, encodePng(raster));
  mkdirSync(dirname(target), { recursive: true });
  execFileSync('cwebp', ['-quiet', '-lossless', '-z', '9', '-mt', png, '-o', target]);
}

function sheet(character) {
  const raster = new Raster(CELL_WIDTH * COLUMNS, CELL_HEIGHT * ROWS);
  for (const [row, poses] of Object.entries(SHEET_ROWS)) {
    poses.forEach((pose, column) => {
      const x = column * CELL_WIDTH;
      const y = Number(row) * CELL_HEIGHT;
      const painter = new Painter(raster, { originX: x, originY: y, clip: [x, y, x + CELL_WIDTH, y + CELL_HEIGHT] });
      character.draw(painter, pose);
    });
  }
  return raster;
}

function preview(character) {
  const raster = new Raster(PREVIEW_SIZE, PREVIEW_SIZE);
  new Painter(raster).draw(circle(256, 256, 236), character.backdrop);
  const scale = 2.3;
  character.draw(new Painter(raster, { originX: 256 - 96 * scale, originY: 262 - 112 * scale, scale }), PREVIEW_POSE);
  return raster;
}

const petDescription = {
  id: 'zodod',
  displayName: 'Zodod',
  description: 'A calm, discreet Veltrix case-status sentinel for legal professionals.',
  spriteVersionNumber: 2,
  spritesheetPath: 'zodod.webp',
  layout: { columns: COLUMNS, rows: ROWS, cellWidth: CELL_WIDTH, cellHeight: CELL_HEIGHT },
};

try {
  for (const [id, character] of Object.entries(CHARACTERS)) {
    writeWebp(sheet(character), join(publicDir, 'pet', `${id}.webp`));
    writeWebp(preview(character), join(publicDir, 'pet', 'previews', `${id}.webp`));
    console.log(`drew ${id}`);
  }
  writeFileSync(join(publicDir, 'pet', 'pet.json'), `${JSON.stringify(petDescription, null, 2)}\n`);
  mkdirSync(join(publicDir, 'brand'), { recursive: true });
  writeFileSync(join(publicDir, 'brand', 'veltrix-mark.png'), encodePng(drawBrandMark()));
  console.log('drew the brand mark');
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

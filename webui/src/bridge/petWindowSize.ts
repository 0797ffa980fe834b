// Sizing of the pet window to the pet's scale: 360 logical px wide, tall
// enough for the pet and a notice, growing upward from its bottom edge and
// kept inside the monitor's work area.
import type { Monitor, PhysicalPosition, PhysicalSize } from '../shell/window';

export const PET_WINDOW_WIDTH = 360;

export interface PetWindowGeometry {
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
  monitor: Monitor | null;
}

export interface PetWindowTarget {
  /** Inner size, logical px. */
  logical: { width: number; height: number };
  /** Top-left, physical px. */
  position: PhysicalPosition;
}

/** Logical height of the pet window for a pet scale. */
export function petWindowHeight(scale: number): number {
  return Math.round(66 + 104 * scale);
}

/** Where the window goes for a scale, or null when it already has the size. */
export function petWindowTarget(scale: number, geometry: PetWindowGeometry): PetWindowTarget | null {
  const { position, size, scaleFactor, monitor } = geometry;
  const logicalHeight = petWindowHeight(scale);
  const height = Math.round(logicalHeight * scaleFactor);
  const width = Math.round(PET_WINDOW_WIDTH * scaleFactor);
  if (Math.abs(size.width - width) <= 1 && Math.abs(size.height - height) <= 1) return null;
  let x = position.x;
  let y = position.y + size.height - height;
  if (monitor) {
    const { position: area, size: extent } = monitor.workArea;
    x = Math.min(Math.max(x, area.x), Math.max(area.x, area.x + extent.width - width));
    y = Math.min(Math.max(y, area.y), Math.max(area.y, area.y + extent.height - height));
  }
  return { logical: { width: PET_WINDOW_WIDTH, height: logicalHeight }, position: { x, y } };
}

export async function applyPetWindowSize(scale: number): Promise<void> {
  const { currentMonitor, getCurrentWindow } = await import('../shell/window');
  const win = getCurrentWindow();
  const [position, size, scaleFactor, monitor] = await Promise.all([
    win.outerPosition(),
    win.outerSize(),
    win.scaleFactor(),
    currentMonitor(),
  ]);
  const target = petWindowTarget(scale, { position, size, scaleFactor, monitor });
  if (!target) return;
  await win.setSize(target.logical);
  await win.setPosition(target.position);
}

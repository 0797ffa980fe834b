// Tells the native side where the pet page's clickable elements are, after
// the window has its size for the scale and the page has laid out.
import { resizePetWindow, setPetHitRegions } from '../bridge/DesktopBridge';
import type { PetHitRegionRect } from '../bridge/records';

export const HIT_REGION_SELECTORS = ['.pet-button', '.unread-pill', '.transient-notice'] as const;

/** The first element of each selector, in order, by its box in the viewport. */
export function collectHitRegions(root: ParentNode = document): PetHitRegionRect[] {
  const rects: PetHitRegionRect[] = [];
  for (const selector of HIT_REGION_SELECTORS) {
    const element = root.querySelector(selector);
    if (!element) continue;
    const { x, y, width, height } = element.getBoundingClientRect();
    rects.push({ x, y, width, height });
  }
  return rects;
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

export interface HitRegionReporter {
  /** Starts a run; a run still waiting is cancelled and sends nothing. */
  report(scale: number): Promise<void>;
  cancel(): void;
}

export function createHitRegionReporter(): HitRegionReporter {
  let run = 0;
  return {
    async report(scale) {
      const mine = ++run;
      await resizePetWindow(scale).catch(() => undefined);
      if (mine !== run) return;
      await nextFrame();
      await nextFrame();
      if (mine !== run) return;
      await setPetHitRegions(collectHitRegions()).catch(() => undefined);
    },
    cancel() {
      run++;
    },
  };
}

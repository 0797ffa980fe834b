// The gestures on the pet button: a drag moves the window, a single click
// (once the double-click time has passed) opens the chat, and the click that
// ends a drag is swallowed.

export const DRAG_THRESHOLD_PX = 6;
export const SINGLE_CLICK_DELAY_MS = 260;
export const CLICK_SUPPRESS_MS = 180;

export interface PetDragState {
  pointerId: number;
  startX: number;
  startY: number;
  lastX: number;
  lastY: number;
  dragging: boolean;
}

export function isDragDistance(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= DRAG_THRESHOLD_PX;
}

/** The part of a pointer event the gestures read. */
export interface PetPointerEvent {
  pointerId: number;
  pointerType: string;
  button: number;
  screenX: number;
  screenY: number;
  clientX: number;
  clientY: number;
  currentTarget: EventTarget | null;
  preventDefault(): void;
}

export interface PetClickEvent {
  detail: number;
  preventDefault(): void;
}

export interface PetPointerActions {
  /** Moves the window by page screen pixels. */
  moveBy(dx: number, dy: number): Promise<void>;
  /** A single click, after the double-click time. */
  singleClick(): void;
}

export interface PetPointer {
  pointerDown(event: PetPointerEvent): void;
  pointerMove(event: PetPointerEvent): void;
  pointerUp(event: PetPointerEvent): void;
  pointerCancel(): void;
  click(event: PetClickEvent): void;
  cancelPendingClick(): void;
  dispose(): void;
}

function position(event: PetPointerEvent): [number, number] {
  return [event.screenX || event.clientX, event.screenY || event.clientY];
}

function captureTarget(event: PetPointerEvent): Element | null {
  const target = event.currentTarget;
  return target instanceof Element ? target : null;
}

export function createPetPointer(actions: PetPointerActions): PetPointer {
  let drag: PetDragState | null = null;
  let clickTimer: ReturnType<typeof setTimeout> | undefined;
  let suppressTimer: ReturnType<typeof setTimeout> | undefined;
  let suppressed = false;

  const cancelPendingClick = () => {
    clearTimeout(clickTimer);
    clickTimer = undefined;
  };
  const suppressClicks = () => {
    suppressed = true;
    clearTimeout(suppressTimer);
    suppressTimer = setTimeout(() => {
      suppressed = false;
      suppressTimer = undefined;
    }, CLICK_SUPPRESS_MS);
  };
  const scheduleSingleClick = () => {
    cancelPendingClick();
    clickTimer = setTimeout(() => {
      clickTimer = undefined;
      actions.singleClick();
    }, SINGLE_CLICK_DELAY_MS);
  };
  const isGesture = (event: PetPointerEvent) => drag !== null && drag.pointerId === event.pointerId;

  return {
    pointerDown(event) {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      suppressed = false;
      const [x, y] = position(event);
      drag = { pointerId: event.pointerId, startX: x, startY: y, lastX: x, lastY: y, dragging: false };
      captureTarget(event)?.setPointerCapture?.(event.pointerId);
    },
    pointerMove(event) {
      if (!drag || !isGesture(event)) return;
      const [x, y] = position(event);
      if (!drag.dragging && !isDragDistance(x - drag.startX, y - drag.startY)) return;
      drag.dragging = true;
      suppressClicks();
      event.preventDefault();
      const dx = x - drag.lastX;
      const dy = y - drag.lastY;
      drag.lastX = x;
      drag.lastY = y;
      actions.moveBy(dx, dy).catch(() => undefined);
    },
    pointerUp(event) {
      if (!drag || !isGesture(event)) return;
      if (drag.dragging) {
        cancelPendingClick();
        suppressClicks();
      }
      drag = null;
      const target = captureTarget(event);
      if (target?.hasPointerCapture?.(event.pointerId)) target.releasePointerCapture(event.pointerId);
    },
    pointerCancel() {
      if (drag?.dragging) {
        cancelPendingClick();
        suppressClicks();
      }
      drag = null;
    },
    click(event) {
      if (suppressed) {
        cancelPendingClick();
        suppressed = false;
        clearTimeout(suppressTimer);
        suppressTimer = undefined;
        event.preventDefault();
        return;
      }
      if (event.detail > 1) return;
      scheduleSingleClick();
    },
    cancelPendingClick,
    dispose() {
      cancelPendingClick();
      clearTimeout(suppressTimer);
      suppressTimer = undefined;
      drag = null;
    },
  };
}

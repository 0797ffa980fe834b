import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPetPointer, type PetPointerEvent } from './petPointer';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setup() {
  const moveBy = vi.fn(() => Promise.resolve());
  const singleClick = vi.fn();
  const pointer = createPetPointer({ moveBy, singleClick });
  const target = { setPointerCapture: vi.fn(), hasPointerCapture: vi.fn(() => true), releasePointerCapture: vi.fn() };
  Object.setPrototypeOf(target, Element.prototype);
  const event = (x: number, y: number, extra: Partial<PetPointerEvent> = {}) => ({
    pointerId: 1,
    pointerType: 'mouse',
    button: 0,
    screenX: x,
    screenY: y,
    clientX: x - 1000,
    clientY: y - 500,
    currentTarget: target as unknown as Element,
    preventDefault: vi.fn(),
    ...extra,
  });
  const click = (detail = 1) => {
    const preventDefault = vi.fn();
    pointer.click({ detail, preventDefault });
    return preventDefault;
  };
  /** Press at (x, y), move to each point, release at the last one, then click. */
  const gesture = (points: [number, number][]) => {
    pointer.pointerDown(event(1100, 600));
    for (const [x, y] of points) pointer.pointerMove(event(x, y));
    const [x, y] = points.at(-1) ?? [1100, 600];
    pointer.pointerUp(event(x, y));
    return click();
  };
  return { pointer, moveBy, singleClick, target, event, click, gesture };
}

describe('pet pointer', () => {
  it('opens the chat 260 ms after a single click', () => {
    const { singleClick, gesture } = setup();
    gesture([]);
    vi.advanceTimersByTime(259);
    expect(singleClick).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(singleClick).toHaveBeenCalledTimes(1);
  });

  it('treats 5 px as a click and 6 px as a drag that moves the window and swallows its click', () => {
    const small = setup();
    small.gesture([[1103, 604]]);
    expect(small.moveBy).not.toHaveBeenCalled();
    vi.advanceTimersByTime(260);
    expect(small.singleClick).toHaveBeenCalledTimes(1);

    const drag = setup();
    const swallowed = drag.gesture([[1106, 600], [1110, 597]]);
    expect(drag.moveBy.mock.calls).toEqual([[6, 0], [4, -3]]);
    expect(swallowed).toHaveBeenCalled();
    vi.advanceTimersByTime(1000);
    expect(drag.singleClick).not.toHaveBeenCalled();
    expect(drag.target.setPointerCapture).toHaveBeenCalledWith(1);
    expect(drag.target.releasePointerCapture).toHaveBeenCalledWith(1);
  });

  it('lets a click through once the suppression time after a drag has passed', () => {
    const { pointer, singleClick, event, click } = setup();
    pointer.pointerDown(event(1100, 600));
    pointer.pointerMove(event(1120, 600));
    pointer.pointerUp(event(1120, 600));
    vi.advanceTimersByTime(180);
    click();
    vi.advanceTimersByTime(260);
    expect(singleClick).toHaveBeenCalledTimes(1);
  });

  it('ignores the second click of a double click and a cancelled pending click', () => {
    const { pointer, singleClick, click } = setup();
    click(1);
    vi.advanceTimersByTime(100);
    click(2);
    pointer.cancelPendingClick();
    vi.advanceTimersByTime(1000);
    expect(singleClick).not.toHaveBeenCalled();
  });

  it('starts no gesture for a right button, and follows only the pointer that started one', () => {
    const { pointer, moveBy, event } = setup();
    pointer.pointerDown(event(1100, 600, { button: 2 }));
    pointer.pointerMove(event(1150, 600, { button: 2 }));
    expect(moveBy).not.toHaveBeenCalled();
    pointer.pointerDown(event(1100, 600, { pointerType: 'touch', button: 0, pointerId: 7 }));
    pointer.pointerMove(event(1150, 600, { pointerId: 1 }));
    expect(moveBy).not.toHaveBeenCalled();
    pointer.pointerMove(event(1150, 600, { pointerId: 7 }));
    expect(moveBy.mock.calls).toEqual([[50, 0]]);
  });

  it('uses the client position when the screen position is 0', () => {
    const { pointer, moveBy, event } = setup();
    pointer.pointerDown(event(0, 0, { clientX: 10, clientY: 20 }));
    pointer.pointerMove(event(0, 0, { clientX: 10, clientY: 30 }));
    expect(moveBy.mock.calls).toEqual([[0, 10]]);
  });

  it('swallows the click after a drag the system cancelled', () => {
    const { pointer, singleClick, event, click } = setup();
    pointer.pointerDown(event(1100, 600));
    pointer.pointerMove(event(1100, 610));
    pointer.pointerCancel();
    expect(click()).toHaveBeenCalled();
    vi.advanceTimersByTime(500);
    expect(singleClick).not.toHaveBeenCalled();
  });
});

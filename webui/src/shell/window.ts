// The page's own window and its monitor. Positions are physical pixels; the
// size given to setSize is logical pixels (the inner size).
import { invoke, NO_SHELL_MESSAGE } from './core';
import { shellObject } from './presence';

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface LogicalSize {
  width: number;
  height: number;
}

export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export interface ShellWindow {
  readonly label: string;
  hide(): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
  setPosition(position: PhysicalPosition): Promise<void>;
  setSize(size: LogicalSize): Promise<void>;
}

async function run(operation: string, args: Record<string, unknown> = {}): Promise<void> {
  await invoke(`shell:window|${operation}`, args);
}

export function getCurrentWindow(): ShellWindow {
  const shell = shellObject();
  if (!shell) throw new Error(NO_SHELL_MESSAGE);
  return {
    label: shell.label,
    hide: () => run('hide'),
    outerPosition: () => invoke<PhysicalPosition>('shell:window|outer_position'),
    outerSize: () => invoke<PhysicalSize>('shell:window|outer_size'),
    scaleFactor: () => invoke<number>('shell:window|scale_factor'),
    setPosition: ({ x, y }) => run('set_position', { x, y }),
    setSize: ({ width, height }) => run('set_size', { width, height }),
  };
}

/** The monitor the current window is on, or null when there is none. */
export function currentMonitor(): Promise<Monitor | null> {
  return invoke<Monitor | null>('shell:window|current_monitor');
}

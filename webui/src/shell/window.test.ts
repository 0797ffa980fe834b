import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell } from '../testing/fakeShell';
import { currentMonitor, getCurrentWindow } from './window';

afterEach(() => {
  delete window.__APP_SHELL__;
});

describe('the current window', () => {
  it('maps each operation to its framework call', async () => {
    const fake = installFakeShell('assistant-chat');
    const monitor = {
      name: 'Xvfb',
      position: { x: 0, y: 0 },
      size: { width: 1920, height: 1080 },
      workArea: { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } },
      scaleFactor: 1,
    };
    fake.answer('shell:window|outer_size', () => ({ width: 360, height: 170 }));
    fake.answer('shell:window|scale_factor', () => 1.5);
    fake.answer('shell:window|current_monitor', () => monitor);
    const win = getCurrentWindow();
    expect(win.label).toBe('assistant-chat');
    await expect(win.outerPosition()).resolves.toEqual({ x: 500, y: 300 });
    await expect(win.outerSize()).resolves.toEqual({ width: 360, height: 170 });
    await expect(win.scaleFactor()).resolves.toBe(1.5);
    await expect(currentMonitor()).resolves.toEqual(monitor);
    await win.setPosition({ x: 10, y: -20 });
    await win.setSize({ width: 360, height: 212 });
    await win.hide();
    expect(fake.calls.map((c) => [c.name, c.args])).toEqual([
      ['shell:window|outer_position', {}],
      ['shell:window|outer_size', {}],
      ['shell:window|scale_factor', {}],
      ['shell:window|current_monitor', {}],
      ['shell:window|set_position', { x: 10, y: -20 }],
      ['shell:window|set_size', { width: 360, height: 212 }],
      ['shell:window|hide', {}],
    ]);
  });

  it('is unavailable outside the shell', () => {
    expect(() => getCurrentWindow()).toThrow();
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeDarkQuery } from '../testing/fakeMedia';
import { ThemeControl } from './ThemeControl';

const select = () => screen.getByRole('combobox', { name: '外观模式' }) as HTMLSelectElement;

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('ThemeControl', () => {
  it('lists the three choices and stores and applies a pick', () => {
    installFakeDarkQuery(false);
    render(<ThemeControl />);
    expect([...select().options].map((o) => [o.value, o.text])).toEqual([
      ['system', '跟随系统'],
      ['light', '浅色'],
      ['dark', '深色'],
    ]);
    expect(screen.getByText('界面外观')).toBeTruthy();
    fireEvent.change(select(), { target: { value: 'dark' } });
    expect(localStorage.getItem('veltrix.desktop.theme')).toBe('dark');
    expect(document.documentElement.dataset.theme).toBe('dark');
  });

  it('follows another window and stops listening when it goes', () => {
    const media = installFakeDarkQuery(false);
    const { unmount } = render(<ThemeControl compact />);
    expect(screen.getByText('外观').parentElement?.className).toBe('main-theme-control main-theme-control--compact');
    expect(select().value).toBe('system');
    localStorage.setItem('veltrix.desktop.theme', 'light');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'veltrix.desktop.theme' }));
    });
    expect(select().value).toBe('light');
    unmount();
    expect(media.listenerCount()).toBe(0);
  });
});

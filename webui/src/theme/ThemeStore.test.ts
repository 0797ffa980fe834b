import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeDarkQuery } from '../testing/fakeMedia';
import {
  THEME_STORAGE_KEY,
  applyTheme,
  initTheme,
  isThemePreference,
  readThemePreference,
  resolveTheme,
  setThemePreference,
  subscribeTheme,
  systemPrefersDark,
} from './ThemeStore';

const root = () => document.documentElement;
const applied = () => ({
  theme: root().getAttribute('data-theme'),
  preference: root().getAttribute('data-theme-preference'),
  colorScheme: root().style.colorScheme,
});

beforeEach(() => {
  localStorage.clear();
  root().removeAttribute('data-theme');
  root().removeAttribute('data-theme-preference');
  root().style.colorScheme = '';
});

describe('the stored preference', () => {
  it.each([
    [null, 'system'],
    ['system', 'system'],
    ['light', 'light'],
    ['dark', 'dark'],
    ['Dark', 'system'],
    ['', 'system'],
    ['sepia', 'system'],
  ])('stored %s reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readThemePreference()).toBe(expected);
  });

  it('accepts exactly the three preferences', () => {
    expect(['system', 'light', 'dark', 'SYSTEM', ' dark', null, 1].map(isThemePreference)).toEqual([
      true, true, true, false, false, false, false,
    ]);
  });
});

describe('resolving and applying', () => {
  it.each([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ] as const)('%s with a dark system %s resolves to %s', (preference, dark, expected) => {
    expect(resolveTheme(preference, dark)).toBe(expected);
  });

  it('follows the system when no media-query facility exists', () => {
    expect(systemPrefersDark()).toBe(false);
    expect(resolveTheme('system')).toBe('light');
  });

  it('marks the root element with the resolved theme and the preference', () => {
    installFakeDarkQuery(true);
    expect(applyTheme('system')).toBe('dark');
    expect(applied()).toEqual({ theme: 'dark', preference: 'system', colorScheme: 'dark' });
    expect(applyTheme('light')).toBe('light');
    expect(applied()).toEqual({ theme: 'light', preference: 'light', colorScheme: 'light' });
  });

  it('applies the stored preference by default', () => {
    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    applyTheme();
    expect(applied()).toEqual({ theme: 'dark', preference: 'dark', colorScheme: 'dark' });
  });

  it('stores, applies and then announces a new preference', () => {
    const seen: unknown[] = [];
    const listener = (event: Event) => seen.push([(event as CustomEvent).detail, root().getAttribute('data-theme')]);
    window.addEventListener('veltrix:theme-change', listener);
    setThemePreference('dark');
    window.removeEventListener('veltrix:theme-change', listener);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
    expect(seen).toEqual([['dark', 'dark']]);
  });
});

describe('following changes', () => {
  let unsubscribe: (() => void) | undefined;
  afterEach(() => unsubscribe?.());

  it('re-reads and applies the preference on each of its three listeners', () => {
    const media = installFakeDarkQuery(false);
    const callback = vi.fn();
    unsubscribe = subscribeTheme(callback);

    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    window.dispatchEvent(new StorageEvent('storage', { key: 'veltrix.desktop.petId' }));
    expect(callback).not.toHaveBeenCalled();
    window.dispatchEvent(new StorageEvent('storage', { key: THEME_STORAGE_KEY }));
    expect(callback).toHaveBeenLastCalledWith('dark');
    expect(applied().theme).toBe('dark');

    localStorage.setItem(THEME_STORAGE_KEY, 'system');
    window.dispatchEvent(new CustomEvent('veltrix:theme-change', { detail: 'system' }));
    expect(callback).toHaveBeenLastCalledWith('system');
    expect(applied()).toEqual({ theme: 'light', preference: 'system', colorScheme: 'light' });

    media.setDark(true);
    expect(callback).toHaveBeenCalledTimes(3);
    expect(applied().theme).toBe('dark');
  });

  it('removes all three listeners', () => {
    const media = installFakeDarkQuery(false);
    const callback = vi.fn();
    subscribeTheme(callback)();
    window.dispatchEvent(new StorageEvent('storage', { key: THEME_STORAGE_KEY }));
    window.dispatchEvent(new CustomEvent('veltrix:theme-change', { detail: 'dark' }));
    media.setDark(true);
    expect(callback).not.toHaveBeenCalled();
    expect(media.listenerCount()).toBe(0);
  });

  it('works without a media-query facility', () => {
    const callback = vi.fn();
    unsubscribe = subscribeTheme(callback);
    window.dispatchEvent(new CustomEvent('veltrix:theme-change', { detail: 'light' }));
    expect(callback).toHaveBeenCalledWith('system');
  });

  it('starts a page with the stored preference and keeps following it', () => {
    const media = installFakeDarkQuery(false);
    localStorage.setItem(THEME_STORAGE_KEY, 'system');
    unsubscribe = initTheme();
    expect(applied().theme).toBe('light');
    media.setDark(true);
    expect(applied().theme).toBe('dark');
  });
});

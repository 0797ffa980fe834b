// The appearance preference that every window follows: stored in the pages'
// shared local storage, applied to the root element of each page.

export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_STORAGE_KEY = 'veltrix.desktop.theme';
export const THEME_CHANGE_EVENT = 'veltrix:theme-change';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === 'system' || value === 'light' || value === 'dark';
}

export function readThemePreference(): ThemePreference {
  if (typeof window === 'undefined') return 'system';
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return 'system';
  }
  return isThemePreference(stored) ? stored : 'system';
}

function darkQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  return window.matchMedia(DARK_QUERY);
}

export function systemPrefersDark(): boolean {
  return darkQuery()?.matches === true;
}

export function resolveTheme(preference: ThemePreference, dark: boolean = systemPrefersDark()): ResolvedTheme {
  if (preference === 'system') return dark ? 'dark' : 'light';
  return preference;
}

export function applyTheme(preference: ThemePreference = readThemePreference()): ResolvedTheme {
  const resolved = resolveTheme(preference);
  if (typeof document !== 'undefined') {
    const root = document.documentElement;
    root.setAttribute('data-theme', resolved);
    root.setAttribute('data-theme-preference', preference);
    root.style.colorScheme = resolved;
  }
  return resolved;
}

export function setThemePreference(preference: ThemePreference): void {
  window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  applyTheme(preference);
  window.dispatchEvent(new CustomEvent(THEME_CHANGE_EVENT, { detail: preference }));
}

/**
 * Follows changes made by other windows, by this page and by the system's
 * light/dark switch. Returns a function that removes all three listeners.
 */
export function subscribeTheme(callback: (preference: ThemePreference) => void): () => void {
  const reapply = () => {
    const preference = readThemePreference();
    applyTheme(preference);
    callback(preference);
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key === THEME_STORAGE_KEY) reapply();
  };
  window.addEventListener('storage', onStorage);
  window.addEventListener(THEME_CHANGE_EVENT, reapply);
  const query = darkQuery();
  query?.addEventListener('change', reapply);
  return () => {
    window.removeEventListener('storage', onStorage);
    window.removeEventListener(THEME_CHANGE_EVENT, reapply);
    query?.removeEventListener('change', reapply);
  };
}

export function initTheme(): () => void {
  applyTheme(readThemePreference());
  return subscribeTheme(() => undefined);
}

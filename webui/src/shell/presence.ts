import type { AppShell } from './types';

/** The injected shell object, or null outside the desktop shell. */
export function shellObject(): AppShell | null {
  if (typeof window === 'undefined') return null;
  const shell = window.__APP_SHELL__;
  return typeof shell === 'object' && shell !== null ? shell : null;
}

export function isShellPresent(): boolean {
  return shellObject() !== null;
}

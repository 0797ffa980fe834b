// A controllable "(prefers-color-scheme: dark)" for pages under test.
import { vi } from 'vitest';

export interface FakeDarkQuery {
  setDark(dark: boolean): void;
  listenerCount(): number;
}

export function installFakeDarkQuery(initiallyDark = false): FakeDarkQuery {
  let dark = initiallyDark;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: '(prefers-color-scheme: dark)',
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (text: string) => {
    if (text !== '(prefers-color-scheme: dark)') throw new Error(`unexpected media query ${text}`);
    return query;
  });
  return {
    setDark(next) {
      dark = next;
      for (const listener of [...listeners]) listener({ matches: next } as MediaQueryListEvent);
    },
    listenerCount: () => listeners.size,
  };
}

// Links in answers never load inside the chat window: web links open in a
// new window, which the shell hands to the system browser; links without a
// scheme would point at the program's own pages and do nothing.
import type { MouseEvent } from 'react';

const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

export function hasScheme(href: string | undefined): boolean {
  return typeof href === 'string' && SCHEME.test(href.trim());
}

export function stopLinksWithoutScheme(event: MouseEvent<HTMLAnchorElement>): void {
  if (!hasScheme(event.currentTarget.getAttribute('href') ?? undefined)) event.preventDefault();
}

/** Where the settings page's back link leads: "web" only when the page was opened from the workspace. */
export function backLinkFor(search: string): string {
  const target = new URLSearchParams(search).get('return') === 'web' ? 'web' : 'local';
  return `veltrix-desktop://assistant/back?target=${target}`;
}

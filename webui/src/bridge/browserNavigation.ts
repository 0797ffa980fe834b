// What the bridge does with the service's pages in an ordinary browser.

export function openInNewTab(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

export function navigateTo(url: string): void {
  window.location.assign(url);
}

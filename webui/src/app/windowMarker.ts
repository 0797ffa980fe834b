/** Marks the html and body elements with the window's view; style sheets key on it. */
export function markWindow(name: string): void {
  document.documentElement.setAttribute('data-window', name);
  document.body.setAttribute('data-window', name);
}

import type { ReactNode } from 'react';

/** The dimmed layer under every modal dialog of the main window's pages. */
export function DialogBackdrop({ children }: { children: ReactNode }) {
  return <div className="main-settings-backdrop">{children}</div>;
}

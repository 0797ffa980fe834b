import { isDesktopShell } from '../bridge/DesktopBridge';
import { normalizeViewName, type ViewName } from './viewName';

declare global {
  interface Window {
    __VELTRIX_WINDOW_MODE__?: unknown;
  }
}

/**
 * The view known before the window's label is read: the window-mode global,
 * then the "view" query parameter, then the pet outside the desktop shell.
 * Null inside the shell when neither names a view.
 */
export function initialViewName(): ViewName | null {
  const fromMode = normalizeViewName(window.__VELTRIX_WINDOW_MODE__);
  if (fromMode) return fromMode;
  const fromQuery = normalizeViewName(new URLSearchParams(window.location.search).get('view'));
  if (fromQuery) return fromQuery;
  return isDesktopShell() ? null : 'pet';
}

/** The view of a window by its label inside the desktop shell; the pet by default. */
export async function viewFromWindowLabel(): Promise<ViewName> {
  try {
    const { getCurrentWindow } = await import('../shell/window');
    return normalizeViewName(getCurrentWindow().label) ?? 'pet';
  } catch {
    return 'pet';
  }
}

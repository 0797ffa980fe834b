export type ViewName = 'main' | 'settings' | 'pet';

/** The view a window-mode value, query parameter or window label names, or null. */
export function normalizeViewName(value: unknown): ViewName | null {
  switch (value) {
    case 'main':
    case 'settings':
    case 'pet':
      return value;
    case 'veltrix':
      return 'main';
    case 'assistant-settings':
      return 'settings';
    default:
      return null;
  }
}

// Command call: the page's one way to run a program command or a framework
// operation. A rejection carries the native side's text unchanged.
import { shellObject } from './presence';

export const NO_SHELL_MESSAGE = 'The desktop shell is not available in this page.';

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = shellObject();
  if (!shell) return Promise.reject(new Error(NO_SHELL_MESSAGE));
  return shell.invoke(name, args) as Promise<T>;
}

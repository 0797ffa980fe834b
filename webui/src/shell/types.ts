// The object the desktop shell injects into its local pages at document start.
// Only the modules in this folder may touch it.

export interface ShellEventMessage {
  event: string;
  id: number;
  handler: number;
  payload: unknown;
}

export interface AppShell {
  /** Label of the window this page is shown in. */
  readonly label: string;
  /** Runs a program command or a framework operation ("shell:<module>|<operation>"). */
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Called by the native side for every delivered event; forwards to `onEvent`. */
  __dispatch?(message: ShellEventMessage): void;
  /** Set by the event module to receive delivered events. */
  onEvent?: ((message: ShellEventMessage) => void) | null;
}

declare global {
  interface Window {
    __APP_SHELL__?: AppShell;
  }
}

// A stand-in for the desktop shell's injected object: records every call,
// answers framework operations like the native side, and delivers events
// through __dispatch.
import type { AppShell, ShellEventMessage } from '../shell/types';

export interface ShellCall {
  name: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

interface Listener {
  id: number;
  event: string;
  handler: number;
}

export interface FakeShell {
  shell: AppShell;
  calls: ShellCall[];
  /** Answers the call `name`; a thrown error or a rejected promise rejects the call. */
  answer(name: string, answer: Answer): void;
  /** Delivers an event to every listener, as the native side does. */
  deliver(event: string, payload: unknown): void;
  listeners(): Listener[];
  position: { x: number; y: number };
  uninstall(): void;
}

export function installFakeShell(label = 'pet'): FakeShell {
  const calls: ShellCall[] = [];
  const answers = new Map<string, Answer>();
  let listeners: Listener[] = [];
  let nextId = 100;
  const fake: FakeShell = {
    calls,
    position: { x: 500, y: 300 },
    shell: undefined as unknown as AppShell,
    answer: (name, answer) => answers.set(name, answer),
    deliver(event, payload) {
      for (const listener of listeners.filter((l) => l.event === event)) {
        const message: ShellEventMessage = { event, id: listener.id, handler: listener.handler, payload };
        shell.__dispatch?.(JSON.parse(JSON.stringify(message)));
      }
    },
    listeners: () => [...listeners],
    uninstall: () => {
      delete window.__APP_SHELL__;
    },
  };
  answers.set('shell:event|listen', (args) => {
    const id = nextId++;
    listeners.push({ id, event: args.event as string, handler: args.handler as number });
    return id;
  });
  answers.set('shell:event|unlisten', (args) => {
    listeners = listeners.filter((l) => l.id !== args.id);
    return null;
  });
  answers.set('shell:window|outer_position', () => ({ ...fake.position }));
  answers.set('shell:window|set_position', (args) => {
    fake.position = { x: args.x as number, y: args.y as number };
    return null;
  });
  const shell: AppShell = {
    label,
    onEvent: null,
    async invoke(name, args = {}) {
      calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
      const answer = answers.get(name);
      return answer ? answer(args) : null;
    },
    __dispatch(message) {
      if (typeof this.onEvent === 'function') this.onEvent(message);
    },
  };
  fake.shell = shell;
  window.__APP_SHELL__ = shell;
  return fake;
}

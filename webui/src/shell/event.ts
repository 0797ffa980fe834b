// Events between the native side and the pages.
//
// listen(event, handler): the page numbers each handler (1, 2, ... per page)
// and keeps it here, then invokes "shell:event|listen" {event, handler}; the
// native side answers with a listener id. To deliver an event, the native
// side evaluates, in every window that listens, once per listener:
//   window.__APP_SHELL__.__dispatch({event, id, handler, payload})
// The injected __dispatch forwards the message to __APP_SHELL__.onEvent,
// which this module sets; the handler stored under `handler` receives
// {event, id, payload}. "shell:event|unlisten" {event, id} drops a listener.
// "shell:event|emit" {event, payload} reaches every window that listens,
// "shell:event|emit_to" {target, event, payload} only the window `target`.
import { invoke } from './core';
import { shellObject } from './presence';
import type { ShellEventMessage } from './types';

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

interface Registration {
  event: string;
  callback: EventCallback<unknown>;
}

const registrations = new Map<number, Registration>();
let nextHandler = 1;

function deliver(message: ShellEventMessage): void {
  const registration = registrations.get(message.handler);
  if (!registration || registration.event !== message.event) return;
  registration.callback({ event: message.event, id: message.id, payload: message.payload });
}

function installReceiver(): void {
  const shell = shellObject();
  if (shell && shell.onEvent !== deliver) shell.onEvent = deliver;
}

/**
 * Subscribes to an event. Resolves with a function that stops the handler at
 * once and drops the native listener.
 */
export async function listen<T>(event: string, callback: EventCallback<T>): Promise<UnlistenFn> {
  installReceiver();
  const handler = nextHandler++;
  registrations.set(handler, { event, callback: callback as EventCallback<unknown> });
  let id: number;
  try {
    id = await invoke<number>('shell:event|listen', { event, handler });
  } catch (error) {
    registrations.delete(handler);
    throw error;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    registrations.delete(handler);
    invoke('shell:event|unlisten', { event, id }).catch(() => undefined);
  };
}

/** Sends an event to every window that listens. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('shell:event|emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with the label `target` only. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke('shell:event|emit_to', { target, event, payload: payload ?? null });
}

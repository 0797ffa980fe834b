import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';

let fake: FakeShell;
let events: typeof import('./event');

beforeEach(async () => {
  vi.resetModules();
  fake = installFakeShell('veltrix');
  events = await import('./event');
});

afterEach(() => fake.uninstall());

describe('shell events', () => {
  it('delivers each event to the handlers registered for it', async () => {
    const a = vi.fn();
    const b = vi.fn();
    await events.listen('veltrix://a', a);
    await events.listen('veltrix://b', b);
    fake.deliver('veltrix://a', { n: 1 });
    const [first] = fake.listeners();
    expect(a.mock.calls).toEqual([[{ event: 'veltrix://a', id: first.id, payload: { n: 1 } }]]);
    expect(b).not.toHaveBeenCalled();
  });

  it('ignores a message whose event does not match its handler', async () => {
    const a = vi.fn();
    await events.listen('veltrix://a', a);
    const [listener] = fake.listeners();
    fake.shell.__dispatch?.({ event: 'veltrix://other', id: listener.id, handler: listener.handler, payload: null });
    expect(a).not.toHaveBeenCalled();
  });

  it('stops a handler at once when unlistened, even twice', async () => {
    const a = vi.fn();
    const stop = await events.listen('veltrix://a', a);
    const [listener] = fake.listeners();
    stop();
    stop();
    fake.shell.__dispatch?.({ event: 'veltrix://a', id: listener.id, handler: listener.handler, payload: 1 });
    expect(a).not.toHaveBeenCalled();
    await Promise.resolve();
    expect(fake.calls.filter((c) => c.name === 'shell:event|unlisten')).toHaveLength(1);
  });

  it('forgets a handler whose listen was refused', async () => {
    const a = vi.fn();
    fake.answer('shell:event|listen', () => {
      throw new Error('not allowed');
    });
    await expect(events.listen('veltrix://a', a)).rejects.toThrow('not allowed');
    const handler = fake.calls[0].args.handler as number;
    fake.shell.__dispatch?.({ event: 'veltrix://a', id: 1, handler, payload: 1 });
    expect(a).not.toHaveBeenCalled();
  });

  it('emits to every window or to one target', async () => {
    await events.emit('veltrix://assistant-settings', true);
    await events.emit('veltrix://ping');
    await events.emitTo('assistant-chat', 'veltrix://ping', { a: 1 });
    expect(fake.calls).toEqual([
      { name: 'shell:event|emit', args: { event: 'veltrix://assistant-settings', payload: true } },
      { name: 'shell:event|emit', args: { event: 'veltrix://ping', payload: null } },
      { name: 'shell:event|emit_to', args: { target: 'assistant-chat', event: 'veltrix://ping', payload: { a: 1 } } },
    ]);
  });
});

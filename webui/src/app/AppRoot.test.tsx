import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../testing/fakeShell';
import { AppRoot } from './AppRoot';

// Each stand-in notes the page marks (html, body) it sees while rendering.
const seen = vi.hoisted(() => {
  const marks: [string, string | null, string | null][] = [];
  const standIn = (view: string) =>
    function StandIn() {
      marks.push([view, document.documentElement.getAttribute('data-window'), document.body.getAttribute('data-window')]);
      return <p>stand-in {view}</p>;
    };
  return { marks, standIn };
});
vi.mock('../pet/PetWindowView', () => ({ PetWindowView: seen.standIn('pet') }));
vi.mock('../main/MainView', () => ({ MainView: seen.standIn('main') }));
vi.mock('../settings/AssistantSettingsPage', () => ({ AssistantSettingsPage: seen.standIn('settings') }));

const shown = { pet: 'stand-in pet', main: 'stand-in main', settings: 'stand-in settings' } as const;

function openPage(query: string) {
  window.history.replaceState(null, '', `/index.html${query}`);
}

beforeEach(() => {
  delete window.__VELTRIX_WINDOW_MODE__;
  delete window.__APP_SHELL__;
  document.documentElement.removeAttribute('data-window');
  document.body.removeAttribute('data-window');
  seen.marks.length = 0;
});

afterEach(() => {
  cleanup();
  delete window.__APP_SHELL__;
});

describe('AppRoot', () => {
  it.each<[string, unknown, string, string | null, keyof typeof shown]>([
    ['the window-mode global first', 'veltrix', '?view=settings', 'pet', 'main'],
    ['a global that names no view gives way to the query', 'chat', '?view=settings', null, 'settings'],
    ['the query "veltrix"', undefined, '?view=veltrix', null, 'main'],
    ['the query "assistant-settings"', undefined, '?view=assistant-settings', null, 'settings'],
    ['the query before the window label', undefined, '?view=pet', 'veltrix', 'pet'],
    ['the pet outside the shell', undefined, '', null, 'pet'],
    ['the pet outside the shell with an unknown query', undefined, '?view=dashboard', null, 'pet'],
    ['the window label inside the shell', undefined, '', 'veltrix', 'main'],
    ['the label when the query names no view', undefined, '?view=dashboard', 'veltrix', 'main'],
    ['the configured pet window by its label', undefined, '', 'pet', 'pet'],
    ['the pet for a label that names no view', undefined, '', 'assistant-chat', 'pet'],
  ])('chooses %s', async (_case, mode, query, label, expected) => {
    if (mode !== undefined) window.__VELTRIX_WINDOW_MODE__ = mode;
    if (label !== null) installFakeShell(label);
    openPage(query);
    render(<AppRoot />);
    expect(await screen.findByText(shown[expected])).toBeTruthy();
    expect(document.documentElement.getAttribute('data-window')).toBe(expected);
    expect(document.body.getAttribute('data-window')).toBe(expected);
    expect(seen.marks.length).toBeGreaterThan(0);
    expect(new Set(seen.marks.map((m) => JSON.stringify(m)))).toEqual(new Set([JSON.stringify([expected, expected, expected])]));
  });

  it('renders nothing inside the shell until the window label is known', async () => {
    installFakeShell('veltrix');
    openPage('');
    const { container } = render(<AppRoot />);
    expect(container.innerHTML).toBe('');
    expect(document.documentElement.hasAttribute('data-window')).toBe(false);
    expect(await screen.findByText(shown.main)).toBeTruthy();
  });

  it('does nothing when removed before the label arrives', async () => {
    installFakeShell('veltrix');
    openPage('');
    const { unmount } = render(<AppRoot />);
    unmount();
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(document.documentElement.hasAttribute('data-window')).toBe(false);
  });
});

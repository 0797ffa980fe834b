import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PetSettingsPanel } from './PetSettingsPanel';

// Direv's sheet is not finished in this roster.
vi.mock('../pet/roster', async (importActual) => {
  const actual = await importActual<typeof import('../pet/roster')>();
  return { ...actual, isPetReady: (id: string) => id !== 'direv' };
});

afterEach(cleanup);

function renderPanel(presentation: 'modal' | 'page') {
  const handlers = { onEnabledChange: vi.fn(), onChange: vi.fn(), onClose: vi.fn() };
  render(<PetSettingsPanel enabled petId="zodod" scale={1.1} presentation={presentation} {...handlers} />);
  return handlers;
}

describe('PetSettingsPanel', () => {
  it('cannot choose an entry that is not ready', () => {
    const { onChange } = renderPanel('page');
    const direv = screen.getByRole('button', { name: /Direv/ }) as HTMLButtonElement;
    expect(direv.disabled).toBe(true);
    expect(within(direv).getByText('动画制作中')).toBeTruthy();
    fireEvent.click(direv);
    expect(onChange).not.toHaveBeenCalled();
  });

  it('as a modal dialog it is labelled, takes focus and closes by its button', () => {
    const { onClose, onEnabledChange } = renderPanel('modal');
    const dialog = screen.getByRole('dialog', { name: '桌面助手' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.parentElement?.className).toBe('main-settings-backdrop');
    expect(dialog.contains(document.activeElement)).toBe(true);
    fireEvent.click(within(dialog).getByRole('button', { name: '停用桌面助手' }));
    expect(onEnabledChange).toHaveBeenCalledWith(false);
    fireEvent.click(within(dialog).getByRole('button', { name: '关闭桌面助手设置' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('as a page section it has no close button and no backdrop', () => {
    renderPanel('page');
    const region = screen.getByRole('region', { name: '桌面助手' });
    expect(region.className).toBe('main-settings-dialog main-settings-dialog--page');
    expect(within(region).queryByRole('button', { name: '关闭桌面助手设置' })).toBeNull();
    expect(document.querySelector('.main-settings-backdrop')).toBeNull();
  });
});

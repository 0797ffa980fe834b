import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bridge, resetBridge } from '../testing/mockBridge';
import { AssistantSettingsPage } from './AssistantSettingsPage';

vi.mock('../bridge/DesktopBridge', async () => (await import('../testing/mockBridge')).mockBridge());

function openPage(query: string) {
  window.history.replaceState(null, '', `/index.html?view=settings${query}`);
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

function panel() {
  return screen.getByRole('region', { name: '桌面助手' });
}

const button = (name: string | RegExp) => within(panel()).getByRole('button', { name }) as HTMLButtonElement;

beforeEach(() => {
  localStorage.clear();
  resetBridge();
  openPage('&v=0.6.20&return=local');
});

afterEach(cleanup);

describe('AssistantSettingsPage', () => {
  it.each([
    ['&return=web', 'web'],
    ['&return=local', 'local'],
    ['', 'local'],
    ['&return=WEB', 'local'],
  ])('the back link for %j leads to %s', (query, target) => {
    openPage(query);
    render(<AssistantSettingsPage />);
    expect(screen.getByRole('link', { name: '← 返回 Veltrix' }).getAttribute('href')).toBe(`veltrix-desktop://assistant/back?target=${target}`);
  });

  it('shows an undecided activation as not enabled and leaves the pet alone on load', async () => {
    render(<AssistantSettingsPage />);
    await settle();
    expect(within(panel()).getByText('桌面助手未启用')).toBeTruthy();
    expect(button('启用并显示').className).toContain('main-button--primary');
    expect(bridge.log).toEqual([]);
  });

  it('stores each switch before calling the pet once; a failure shows until the next change', async () => {
    failWith('showPet', '无法显示宠物窗口');
    render(<AssistantSettingsPage />);
    fireEvent.click(button('启用并显示'));
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('enabled');
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('无法显示宠物窗口');
    expect(within(panel()).getByText('桌面助手已启用')).toBeTruthy();
    fireEvent.click(button('停用桌面助手'));
    expect(screen.queryByRole('alert')).toBeNull();
    await settle();
    expect(localStorage.getItem('veltrix.desktop.petActivation')).toBe('disabled');
    expect(bridge.log).toEqual(['showPet', 'hidePet']);
  });

  it('chooses a pet keeping the size, and sends and stores every change', async () => {
    localStorage.setItem('veltrix.desktop.petScale', '0.8');
    render(<AssistantSettingsPage />);
    const choices = ['Zodod', 'Dorur', 'Direv', 'Zevevor'].map((name) => button(new RegExp(name)));
    expect(choices.map((choice) => [choice.getAttribute('aria-pressed'), choice.querySelector('.main-pet-choice-tag')?.textContent])).toEqual([
      ['true', '使用中'],
      ['false', '选择'],
      ['false', '选择'],
      ['false', '选择'],
    ]);
    expect(choices[0].className).toBe('main-pet-choice is-selected');
    expect(choices[3].querySelector('img')?.getAttribute('src')).toBe('/pet/previews/zevevor.webp?v=20260801-boundary-fix');
    expect(within(choices[3]).getByText('红章鱼')).toBeTruthy();

    fireEvent.click(button(/Zevevor/));
    await settle();
    expect(button(/Zevevor/).getAttribute('aria-pressed')).toBe('true');
    expect(bridge.fns.emitPetPreferences.mock.calls).toEqual([[{ petId: 'zevevor', scale: 0.8 }]]);
    expect([localStorage.getItem('veltrix.desktop.petId'), localStorage.getItem('veltrix.desktop.petScale')]).toEqual(['zevevor', '0.8']);
  });

  it.each<[string, string, string, number]>([
    ['0.99', '放大宠物', '101%', 1.01],
    ['1.01', '缩小宠物', '99%', 0.99],
    ['1.39', '放大宠物', '140%', 1.4],
    ['0.8', '恢复 100%', '100%', 1],
  ])('from %s, %s gives %s', async (stored, name, shown, scale) => {
    localStorage.setItem('veltrix.desktop.petScale', stored);
    render(<AssistantSettingsPage />);
    fireEvent.click(button(name));
    await settle();
    expect(within(panel()).getByRole('status').textContent).toBe(shown);
    expect(bridge.fns.emitPetPreferences.mock.calls.at(-1)).toEqual([{ petId: 'zodod', scale }]);
  });

  it.each<[string, string[]]>([
    ['0.6', ['缩小宠物']],
    ['1.4', ['放大宠物']],
    ['1', ['恢复 100%']],
    ['1.2', []],
  ])('at %s disables %j', (stored, disabled) => {
    localStorage.setItem('veltrix.desktop.petScale', stored);
    render(<AssistantSettingsPage />);
    const off = ['缩小宠物', '放大宠物', '恢复 100%'].filter((name) => button(name).disabled);
    expect(off).toEqual(disabled);
  });

  it('the slider sends every position while dragging', async () => {
    render(<AssistantSettingsPage />);
    const slider = within(panel()).getByRole('slider', { name: '宠物大小' });
    for (const value of ['102', '104', '106']) fireEvent.change(slider, { target: { value } });
    await settle();
    expect(bridge.fns.emitPetPreferences.mock.calls.map(([preferences]) => preferences.scale)).toEqual([1.02, 1.04, 1.06]);
    expect(within(panel()).getByRole('status').textContent).toBe('106%');
  });

  it('shows a failure to send the preferences until the next change', async () => {
    failWith('emitPetPreferences', '无法发送偏好');
    render(<AssistantSettingsPage />);
    fireEvent.click(button(/Dorur/));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('无法发送偏好');
    expect(localStorage.getItem('veltrix.desktop.petId')).toBe('dorur');
    bridge.fns.emitPetPreferences.mockImplementation(() => new Promise(() => undefined));
    fireEvent.click(button('放大宠物'));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

function failWith(name: string, text: string) {
  bridge.fns[name].mockImplementation(async () => {
    throw new Error(text);
  });
}

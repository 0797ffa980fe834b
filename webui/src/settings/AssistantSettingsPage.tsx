import { useId, useMemo, useState } from 'react';
import { emitPetPreferences, hidePet, showPet } from '../bridge/DesktopBridge';
import { clampPetScale, readPetActivation, readPetPreferences, writePetActivation, writePetPreferences } from '../pet/preferences';
import '../styles/mainView.css';
import '../styles/settings.css';
import { backLinkFor } from './backLink';
import { BrandHeader } from './BrandHeader';
import { errorText } from './errorText';
import { PetSettingsPanel } from './PetSettingsPanel';
import { ThemeControl } from './ThemeControl';

const doNothing = () => undefined;

/** The main window's settings page (view "settings"). */
export function AssistantSettingsPage() {
  const [initial] = useState(readPetPreferences);
  const [petId, setPetId] = useState(initial.petId);
  const [scale, setScale] = useState(initial.scale);
  const [enabled, setEnabled] = useState(() => readPetActivation() === 'enabled');
  const [error, setError] = useState<string | null>(null);
  const backLink = useMemo(() => backLinkFor(window.location.search), []);
  const appearanceHeadingId = useId();

  const switchPet = async (on: boolean) => {
    writePetActivation(on ? 'enabled' : 'disabled');
    setEnabled(on);
    setError(null);
    try {
      await (on ? showPet() : hidePet());
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const changePreferences = (id: string, nextScale: number) => {
    const preferences = { petId: id, scale: clampPetScale(nextScale) };
    writePetPreferences(preferences);
    setPetId(preferences.petId);
    setScale(preferences.scale);
    setError(null);
    emitPetPreferences(preferences).catch((failure) => setError(errorText(failure)));
  };

  return (
    <main className="main-app main-assistant-settings-page">
      <header className="main-topbar">
        <BrandHeader subtitle="Desktop" />
        <a className="main-return-link" href={backLink}>
          ← 返回 Veltrix
        </a>
      </header>
      <section className="main-content main-assistant-settings-content">
        <div className="main-settings-page-heading">
          <small>VELTRIX DESKTOP</small>
          <h1>桌面助手设置</h1>
          <p>这是 Veltrix 主程序内的设置页面，不会打开第二个程序或独立窗口。</p>
        </div>
        {error && (
          <p className="main-error" role="alert">
            {error}
          </p>
        )}
        <section className="main-appearance-settings" aria-labelledby={appearanceHeadingId}>
          <div>
            <small>显示</small>
            <h2 id={appearanceHeadingId}>界面外观</h2>
            <p>可跟随系统，也可以固定使用浅色或深色模式。</p>
          </div>
          <ThemeControl />
        </section>
        <PetSettingsPanel
          presentation="page"
          enabled={enabled}
          petId={petId}
          scale={scale}
          onEnabledChange={(on) => void switchPet(on)}
          onChange={changePreferences}
          onClose={doNothing}
        />
      </section>
    </main>
  );
}

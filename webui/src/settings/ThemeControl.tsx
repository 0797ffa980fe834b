import { useEffect, useState } from 'react';
import { isThemePreference, readThemePreference, setThemePreference, subscribeTheme, type ThemePreference } from '../theme/ThemeStore';

const OPTIONS: [ThemePreference, string][] = [
  ['system', '跟随系统'],
  ['light', '浅色'],
  ['dark', '深色'],
];

/** The appearance selector; follows changes made here, in other windows and by the system. */
export function ThemeControl({ compact = false }: { compact?: boolean }) {
  const [preference, setPreference] = useState<ThemePreference>(readThemePreference);

  useEffect(() => subscribeTheme(setPreference), []);

  const pick = (value: string) => {
    if (!isThemePreference(value)) return;
    setPreference(value);
    setThemePreference(value);
  };

  return (
    <label className={compact ? 'main-theme-control main-theme-control--compact' : 'main-theme-control'}>
      <span className="main-theme-control-caption">{compact ? '外观' : '界面外观'}</span>
      <select aria-label="外观模式" value={preference} onChange={(event) => pick(event.target.value)}>
        {OPTIONS.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

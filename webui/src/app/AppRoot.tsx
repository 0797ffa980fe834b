import { useEffect, useLayoutEffect, useState } from 'react';
import { MainView } from '../main/MainView';
import { PetWindowView } from '../pet/PetWindowView';
import { AssistantSettingsPage } from '../settings/AssistantSettingsPage';
import { initialViewName, viewFromWindowLabel } from './initialView';
import type { ViewName } from './viewName';
import { markWindow } from './windowMarker';

/** Root of "index.html": picks the view for the window that loads the page. */
export function AppRoot() {
  const [view, setView] = useState<ViewName | null>(initialViewName);

  useEffect(() => {
    if (view) return;
    let active = true;
    void viewFromWindowLabel().then((name) => {
      if (active) setView(name);
    });
    return () => {
      active = false;
    };
  }, [view]);

  useLayoutEffect(() => {
    if (view) markWindow(view);
  }, [view]);

  if (!view) return null;
  if (view === 'main') return <MainView />;
  if (view === 'settings') return <AssistantSettingsPage />;
  return <PetWindowView />;
}

import { useEffect, useState } from 'react';
import { MainView } from '../main/MainView';
import { PetWindowView } from '../pet/PetWindowView';
import { AssistantSettingsPage } from '../settings/AssistantSettingsPage';
import { initialViewName, viewFromWindowLabel } from './initialView';
import type { ViewName } from './viewName';
import { markWindow } from './windowMarker';

/** The initial view, with the page marked for it before anything renders. */
function chooseInitialView(): ViewName | null {
  const view = initialViewName();
  if (view) markWindow(view);
  return view;
}

/** Root of "index.html": picks the view for the window that loads the page. */
export function AppRoot() {
  const [view, setView] = useState<ViewName | null>(chooseInitialView);

  useEffect(() => {
    if (view) return;
    let active = true;
    void viewFromWindowLabel().then((name) => {
      if (!active) return;
      markWindow(name);
      setView(name);
    });
    return () => {
      active = false;
    };
  }, [view]);

  if (!view) return null;
  if (view === 'main') return <MainView />;
  if (view === 'settings') return <AssistantSettingsPage />;
  return <PetWindowView />;
}

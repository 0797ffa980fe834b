// Entry module of "index.html": the pet, main and settings views.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './app/AppRoot';
import { initTheme } from './theme/ThemeStore';
import './styles/main.css';

initTheme();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);

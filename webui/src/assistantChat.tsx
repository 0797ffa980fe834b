// Entry module of "assistant-chat.html": the chat view.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { markWindow } from './app/windowMarker';
import { AssistantChatView } from './chat/AssistantChatView';
import { initTheme } from './theme/ThemeStore';
import './styles/assistantChat.css';

markWindow('assistant-chat');
initTheme();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AssistantChatView />
  </StrictMode>,
);

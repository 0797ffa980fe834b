import { ViewNotBuilt } from '../app/ViewNotBuilt';

export function AssistantChatView() {
  return <ViewNotBuilt view="assistant-chat" title="The assistant chat" />;
}

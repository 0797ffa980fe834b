import { ViewNotBuilt } from '../app/ViewNotBuilt';

export function AssistantSettingsPage() {
  return <ViewNotBuilt view="settings" title="The settings page" />;
}

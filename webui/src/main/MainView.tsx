import { ViewNotBuilt } from '../app/ViewNotBuilt';

export function MainView() {
  return <ViewNotBuilt view="main" title="The main view" />;
}

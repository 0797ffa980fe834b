import { ViewNotBuilt } from '../app/ViewNotBuilt';

export function PetWindowView() {
  return <ViewNotBuilt view="pet" title="The pet view" />;
}

/** Stands in for a view that this build does not have yet. */
export function ViewNotBuilt({ view, title }: { view: string; title: string }) {
  return (
    <div className="view-not-built" data-view={view}>
      <p>{title} is not built yet.</p>
    </div>
  );
}

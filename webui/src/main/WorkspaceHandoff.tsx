import { BrandHeader } from '../settings/BrandHeader';

/** The signed-in face: the hand-off to the web workspace runs; a failure can be retried. */
export function WorkspaceHandoff({ error, onRetry }: { error: string | null; onRetry: () => void }) {
  return (
    <main className="main-app main-app--centered">
      <section className="main-workspace-handoff" aria-live="polite">
        <BrandHeader subtitle="Desktop" />
        <p className="main-handoff-line">正在打开完整的 Veltrix 工作台…</p>
        <p>登录用户不会进入本地案件列表。</p>
        {error && (
          <>
            <p className="main-error" role="alert">
              {error}
            </p>
            <button type="button" className="main-button main-button--primary main-retry-button" onClick={onRetry}>
              重新打开
            </button>
          </>
        )}
      </section>
    </main>
  );
}

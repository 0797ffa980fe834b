// The main window shows the main view with `stopped=1` when the pages it
// showed kept ending its web process, and with `unreachable=1` when a load
// of the window failed: the view then waits for the user before it hands
// the session to the workspace again.

export const WORKSPACE_STOPPED_NOTICE = '工作台页面多次意外停止，请点击“重新打开”重试。';
export const WORKSPACE_UNREACHABLE_NOTICE = '无法连接 Veltrix 工作台，请检查网络后点击“重新打开”重试。';

/** The notice of the card that waits, or null when the view hands off by itself. */
export function handoffWaitNotice(): string | null {
  const query = new URLSearchParams(window.location.search);
  if (query.get('stopped') === '1') return WORKSPACE_STOPPED_NOTICE;
  if (query.get('unreachable') === '1') return WORKSPACE_UNREACHABLE_NOTICE;
  return null;
}

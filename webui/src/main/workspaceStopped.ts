// The main window shows the main view with `stopped=1` when the pages it
// showed kept ending its web process: the view then waits for the user
// before it hands the session to the workspace again.

export const WORKSPACE_STOPPED_NOTICE = '工作台页面多次意外停止，请点击“重新打开”重试。';

export function workspaceStopped(): boolean {
  return new URLSearchParams(window.location.search).get('stopped') === '1';
}

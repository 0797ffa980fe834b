// Errors of the bridge outside the desktop shell (browser preview).
export const PASSWORD_SIGN_IN_UNAVAILABLE = '真实账号登录只在 Veltrix 桌面版中启用。';
export const GOOGLE_SIGN_IN_UNAVAILABLE = 'Google 登录只在 Veltrix 桌面版中启用。';
export const SYNC_UNAVAILABLE = '真实同步只能在 Veltrix 桌面版中运行。';
export const LOOKUP_UNAVAILABLE = '浏览器预览不执行真实查询；请安装 Veltrix 桌面版。';
export const ASSISTANT_UNAVAILABLE = '真实 AI 对话只在 Veltrix 桌面版中启用。';

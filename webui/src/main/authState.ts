// Auth pieces the main view shares.
import type { AuthStatus } from '../bridge/records';

export const SIGNED_OUT_STATUS: AuthStatus = { authenticated: false, email: null, displayName: null };

/** Parts of the texts with which the native side says nobody is signed in or the session expired. */
const SESSION_GONE_MARKERS = ['请先登录 Veltrix', '登录已过期'];

export function isSessionGoneError(text: string): boolean {
  return SESSION_GONE_MARKERS.some((marker) => text.includes(marker));
}

export const SESSION_GONE_NOTICE = '登录会话已失效，请重新登录。';

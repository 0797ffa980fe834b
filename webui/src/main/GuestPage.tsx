import { isDesktopShell } from '../bridge/DesktopBridge';
import { BrandHeader } from '../settings/BrandHeader';
import { ThemeControl } from '../settings/ThemeControl';
import { PublicLookupForm } from './PublicLookupForm';
import { PublicLookupResult } from './PublicLookupResult';
import type { PublicLookup } from './usePublicLookup';

export interface GuestPageProps {
  petEnabled: boolean;
  lookup: PublicLookup;
  onOpenSettings: () => void;
  onShowPet: () => void;
  onOpenSignIn: () => void;
}

/** The page a guest sees: one-case lookup and the way to sign in. */
export function GuestPage({ petEnabled, lookup, onOpenSettings, onShowPet, onOpenSignIn }: GuestPageProps) {
  return (
    <main className="main-app">
      <header className="main-topbar">
        <BrandHeader subtitle="Desktop" />
        <div className="main-account">
          <ThemeControl compact />
          <button type="button" className="main-button" onClick={onOpenSettings}>
            桌面助手设置
          </button>
          <button type="button" className="main-button" onClick={onShowPet}>
            {petEnabled ? '显示宠物助手' : '启用宠物助手'}
          </button>
          <button type="button" className="main-button main-button--primary" onClick={onOpenSignIn}>
            登录管理案件
          </button>
        </div>
      </header>
      <section className="main-content main-guest-content">
        <div className="main-guest-hero">
          <small>免费 · 无需登录</small>
          <h1>查询一个 USCIS Case</h1>
          <p>与 Veltrix 网站首页相同：输入一个 receipt number， 立即查看当前公开状态。</p>
        </div>
        <PublicLookupForm lookup={lookup} />
        {!isDesktopShell() && <p className="main-callout">这是界面预览；真实查询和登录只在桌面版中启用。</p>}
        {lookup.error && (
          <p className="main-error" role="alert">
            {lookup.error}
          </p>
        )}
        {lookup.result && <PublicLookupResult result={lookup.result} />}
        <div className="main-login-upgrade">
          <div>
            <small>需要持续管理？</small>
            <h2>登录后才进入案件管理</h2>
            <p>保存多个案件、持续监控、状态历史、通知和宠物主动提醒， 都属于登录后的个人或律所工作区。</p>
          </div>
          <button type="button" className="main-button main-button--primary" onClick={onOpenSignIn}>
            登录 Veltrix
          </button>
        </div>
      </section>
    </main>
  );
}

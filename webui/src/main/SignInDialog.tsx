import { useId, type FormEvent } from 'react';
import { BrandHeader } from '../settings/BrandHeader';
import { DialogBackdrop } from '../settings/DialogBackdrop';
import { useDialogFocus } from '../settings/useDialogFocus';
import { useShownInView } from '../settings/useShownInView';

export interface SignInDialogProps {
  email: string;
  password: string;
  signingIn: boolean;
  error: string | null;
  onEmailChange: (email: string) => void;
  onPasswordChange: (password: string) => void;
  onSubmit: (event: FormEvent) => void;
  onGoogle: () => void;
  onAccountLink: () => void;
  onClose: () => void;
}

/** Password or Google sign-in, as a modal dialog. */
export function SignInDialog(props: SignInDialogProps) {
  const { email, password, signingIn, error } = props;
  const headingId = useId();
  const emailId = useId();
  const passwordId = useId();
  const ref = useDialogFocus<HTMLElement>();
  const errorRef = useShownInView<HTMLParagraphElement>(error);
  const cannotSubmit = signingIn || email.trim() === '' || password === '';
  return (
    <DialogBackdrop>
      <section ref={ref} className="main-login-card main-login-card--modal" role="dialog" aria-modal="true" aria-labelledby={headingId} tabIndex={-1}>
        <header className="main-login-header">
          <BrandHeader subtitle="Linux 桌面版" />
          <button type="button" className="main-close-button" aria-label="关闭登录" onClick={props.onClose}>
            ×
          </button>
        </header>
        <div className="main-login-copy">
          <small>管理已保存的案件</small>
          <h2 id={headingId}>登录同一个 Veltrix 账号</h2>
          <p>登录后自动同步网页端已保存的案件和账号权限。</p>
        </div>
        {/* The native side checks the address; the browser adds no rule of its own. */}
        <form className="main-login-form" onSubmit={props.onSubmit} noValidate>
          <label htmlFor={emailId}>邮箱</label>
          <input
            id={emailId}
            type="text"
            inputMode="email"
            autoCapitalize="none"
            spellCheck={false}
            autoComplete="username"
            placeholder="name@example.com"
            value={email}
            onChange={(event) => props.onEmailChange(event.target.value)}
            data-autofocus
          />
          <label htmlFor={passwordId}>密码</label>
          <input
            id={passwordId}
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={(event) => props.onPasswordChange(event.target.value)}
          />
          <button type="submit" className="main-button main-button--primary" disabled={cannotSubmit}>
            {signingIn ? '正在登录…' : '登录'}
          </button>
        </form>
        <div className="main-divider">
          <span>或</span>
        </div>
        <button type="button" className="main-button main-google-button" disabled={signingIn} onClick={props.onGoogle}>
          <span className="main-google-mark" aria-hidden="true">
            G
          </span>
          使用 Google 登录
        </button>
        <p className="main-login-note">网页端使用 Google 的账号，请继续使用 Google 登录， 无需另设密码。</p>
        <button type="button" className="main-link-button" onClick={props.onAccountLink}>
          注册账号或找回密码
        </button>
        {error && (
          <p ref={errorRef} className="main-error" role="alert">
            {error}
          </p>
        )}
        <p className="main-login-note">登录会话安全保存在系统密钥环中，无需额外配置。</p>
      </section>
    </DialogBackdrop>
  );
}

import { useId } from 'react';
import { BrandHeader } from './BrandHeader';
import { DialogBackdrop } from './DialogBackdrop';
import { useDialogFocus } from './useDialogFocus';

/** The first-run question whether to put the pet on the desktop. */
export function PetOnboardingDialog({ onEnable, onNotNow }: { onEnable: () => void; onNotNow: () => void }) {
  const headingId = useId();
  const ref = useDialogFocus<HTMLElement>();
  return (
    <DialogBackdrop>
      <section ref={ref} className="main-pet-onboarding" role="dialog" aria-modal="true" aria-labelledby={headingId} tabIndex={-1}>
        <BrandHeader subtitle="Desktop" />
        <div className="main-onboarding-mark" aria-hidden="true">
          <img src="/brand/veltrix-mark.png" alt="" />
        </div>
        <small className="main-onboarding-kicker">可选功能 · Optional</small>
        <h2 id={headingId}>要把桌面助手放到桌面吗？</h2>
        <p>桌面助手会在案件出现更新时提醒你；单击宠物即可打开 Veltrix 主程序。只有你选择启用后它才会出现，以后可在 设置中随时关闭。</p>
        <div className="main-onboarding-actions">
          <button type="button" className="main-button main-button--primary" onClick={onEnable}>
            启用桌面助手
          </button>
          <button type="button" className="main-button" onClick={onNotNow}>
            暂不启用
          </button>
        </div>
      </section>
    </DialogBackdrop>
  );
}

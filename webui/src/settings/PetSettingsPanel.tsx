import { useId } from 'react';
import { clampPetScale, PET_SCALE_MAX, PET_SCALE_MIN, PET_SCALE_STEP } from '../pet/preferences';
import { isPetReady, PET_ROSTER, type PetProfile } from '../pet/roster';
import { DialogBackdrop } from './DialogBackdrop';
import { useDialogFocus } from './useDialogFocus';

export interface PetSettingsPanelProps {
  enabled: boolean;
  petId: string;
  scale: number;
  onEnabledChange: (enabled: boolean) => void;
  onChange: (petId: string, scale: number) => void;
  onClose: () => void;
  presentation?: 'modal' | 'page';
}

// The slider works in whole percent.
const SLIDER_MIN = Math.round(PET_SCALE_MIN * 100);
const SLIDER_MAX = Math.round(PET_SCALE_MAX * 100);
const SLIDER_STEP = Math.round(PET_SCALE_STEP * 100);

function petTag(selected: boolean, ready: boolean): string {
  if (!ready) return '动画制作中';
  return selected ? '使用中' : '选择';
}

function PetChoice({ pet, selected, onPick }: { pet: PetProfile; selected: boolean; onPick: () => void }) {
  const ready = isPetReady(pet.id);
  return (
    <button
      type="button"
      className={selected ? 'main-pet-choice is-selected' : 'main-pet-choice'}
      aria-pressed={selected}
      disabled={!ready}
      onClick={onPick}
    >
      <img className="main-pet-preview" src={pet.previewPath} alt="" aria-hidden="true" />
      <span className="main-pet-choice-text">
        <span className="main-pet-choice-name">
          <strong>{pet.name}</strong>
          <small>{pet.chineseName}</small>
        </span>
        <small className="main-pet-choice-character">{pet.character}</small>
        <span className="main-pet-choice-tag">{petTag(selected, ready)}</span>
      </span>
    </button>
  );
}

function PanelBody({ enabled, petId, scale, onEnabledChange, onChange, onClose, modal, headingId }: Omit<PetSettingsPanelProps, 'presentation'> & { modal: boolean; headingId: string }) {
  const sliderId = useId();
  const percent = Math.round(scale * 100);
  return (
    <>
      <header className="main-settings-header">
        <div>
          <small className="main-settings-kicker">桌面版设置</small>
          <h2 id={headingId}>桌面助手</h2>
        </div>
        {modal && (
          <button type="button" className="main-close-button" aria-label="关闭桌面助手设置" onClick={onClose}>
            ×
          </button>
        )}
      </header>

      <div className="main-settings-section main-settings-activation">
        <div>
          <h3>{enabled ? '桌面助手已启用' : '桌面助手未启用'}</h3>
          <p>{enabled ? '启动 Veltrix 时自动显示；你也可以随时把它隐藏。' : '宠物不会自动出现在桌面，案件管理功能不受影响。'}</p>
        </div>
        <button type="button" className={enabled ? 'main-button' : 'main-button main-button--primary'} onClick={() => onEnabledChange(!enabled)}>
          {enabled ? '停用桌面助手' : '启用并显示'}
        </button>
      </div>

      <div className="main-settings-section">
        <h3>选择助手</h3>
        <p>宠物负责状态提醒；单击可打开 AI 对话，双击可返回 Veltrix 主程序。</p>
        <div className="main-pet-grid">
          {PET_ROSTER.map((pet) => (
            <PetChoice key={pet.id} pet={pet} selected={pet.id === petId} onPick={() => onChange(pet.id, scale)} />
          ))}
        </div>
      </div>

      <div className="main-settings-section">
        <div className="main-size-heading">
          <div>
            <h3>宠物大小</h3>
            <p>拖动时连续预览</p>
          </div>
          <output className="main-size-value" htmlFor={sliderId}>
            {percent}%
          </output>
        </div>
        <div className="main-size-row">
          <button type="button" className="main-button main-size-step" aria-label="缩小宠物" disabled={scale <= PET_SCALE_MIN} onClick={() => onChange(petId, clampPetScale(scale - PET_SCALE_STEP))}>
            −
          </button>
          <input
            id={sliderId}
            type="range"
            aria-label="宠物大小"
            min={SLIDER_MIN}
            max={SLIDER_MAX}
            step={SLIDER_STEP}
            value={percent}
            onChange={(event) => onChange(petId, clampPetScale(Number(event.target.value) / 100))}
          />
          <button type="button" className="main-button main-size-step" aria-label="放大宠物" disabled={scale >= PET_SCALE_MAX} onClick={() => onChange(petId, clampPetScale(scale + PET_SCALE_STEP))}>
            +
          </button>
        </div>
        <button type="button" className="main-button main-reset-size" disabled={scale === 1} onClick={() => onChange(petId, 1)}>
          恢复 100%
        </button>
      </div>

      <p className="main-settings-note">这些偏好只保存在本机，不影响 Veltrix 网站账号和案件数据。</p>
    </>
  );
}

function ModalPanel(props: Omit<PetSettingsPanelProps, 'presentation'>) {
  const headingId = useId();
  const ref = useDialogFocus<HTMLElement>();
  return (
    <DialogBackdrop>
      <section ref={ref} className="main-settings-dialog" role="dialog" aria-modal="true" aria-labelledby={headingId} tabIndex={-1}>
        <PanelBody {...props} modal headingId={headingId} />
      </section>
    </DialogBackdrop>
  );
}

function PagePanel(props: Omit<PetSettingsPanelProps, 'presentation'>) {
  const headingId = useId();
  return (
    <section className="main-settings-dialog main-settings-dialog--page" aria-labelledby={headingId}>
      <PanelBody {...props} modal={false} headingId={headingId} />
    </section>
  );
}

/** The pet assistant's switch, character and size; holds no state of its own. */
export function PetSettingsPanel({ presentation = 'modal', ...props }: PetSettingsPanelProps) {
  return presentation === 'page' ? <PagePanel {...props} /> : <ModalPanel {...props} />;
}

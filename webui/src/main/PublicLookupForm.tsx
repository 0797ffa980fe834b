import { useId } from 'react';
import type { PublicLookup } from './usePublicLookup';

/** Look up one case by receipt number. */
export function PublicLookupForm({ lookup }: { lookup: PublicLookup }) {
  const fieldId = useId();
  const blank = lookup.receipt.trim() === '';
  return (
    <form className="main-public-lookup" onSubmit={(event) => void lookup.submit(event)}>
      <label htmlFor={fieldId}>Receipt number</label>
      <div className="main-public-lookup-row">
        <input
          id={fieldId}
          type="text"
          autoCapitalize="characters"
          autoComplete="off"
          spellCheck={false}
          placeholder="例如 IOE0912345678"
          value={lookup.receipt}
          onChange={lookup.edit}
        />
        <button type="submit" className="main-button main-button--primary" disabled={lookup.busy || blank}>
          {lookup.busy ? '查询中…' : '查询状态'}
        </button>
      </div>
      <p className="main-public-lookup-note">本次查询不会保存案件，也不会开启监控、历史或通知。</p>
    </form>
  );
}

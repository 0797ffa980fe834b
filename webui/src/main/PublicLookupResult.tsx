import type { PublicCaseLookup } from '../bridge/records';
import { formatCheckedAt } from './formatCheckedAt';

/** The answer of one guest lookup; nothing of it is kept. */
export function PublicLookupResult({ result }: { result: PublicCaseLookup }) {
  const title = result.statusTextZh ?? result.statusText ?? '暂无状态文字';
  const english = result.statusTextZh && result.statusText && result.statusTextZh !== result.statusText ? result.statusText : null;
  const detail = result.statusDetailZh ?? result.statusDetail;
  return (
    <article className="main-public-result" aria-live="polite">
      <div className="main-public-result-heading">
        <span>当前公开状态</span>
        <strong>{result.receiptNumber}</strong>
      </div>
      <h2 className="main-public-result-title">{title}</h2>
      {english && <p className="main-public-result-english">{english}</p>}
      {detail && <p className="main-public-result-detail">{detail}</p>}
      <footer className="main-public-result-footer">
        <span>查询时间：{formatCheckedAt(result.checkedAt)}</span>
        <span>仅本次查询 · 未保存 · 未开启持续监控</span>
      </footer>
    </article>
  );
}

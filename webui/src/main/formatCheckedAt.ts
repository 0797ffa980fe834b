const CHECKED_AT_FORMAT: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: 'numeric',
  day: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
};

/** The lookup's check time in the user's local time; a text that is no date is shown as it came. */
export function formatCheckedAt(text: string | null | undefined): string {
  if (!text) return '暂无记录';
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleString('zh-CN', CHECKED_AT_FORMAT);
}

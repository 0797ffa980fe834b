/** Nearest integer, halves towards positive infinity; non-finite counts as 0. */
export function roundDelta(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.round(value) + 0;
}

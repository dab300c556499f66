export const GAP = '...'
export type PageEntry = number | typeof GAP

/** The page buttons to show: at most seven entries, gaps marked with "...". */
export function pageList(current: number, total: number): PageEntry[] {
  if (total <= 7) return Array.from({ length: total }, (_, i) => i + 1)
  if (current <= 3) return [1, 2, 3, 4, 5, GAP, total]
  if (current >= total - 2) return [1, GAP, total - 4, total - 3, total - 2, total - 1, total]
  return [1, GAP, current - 1, current, current + 1, GAP, total]
}

// prettier-ignore
export const TAG_PALETTE: readonly string[] = [
  '#ef4444', '#f97316', '#f59e0b', '#eab308', '#84cc16', '#22c55e',
  '#10b981', '#14b8a6', '#06b6d4', '#0ea5e9', '#3b82f6', '#6366f1',
  '#8b5cf6', '#a855f7', '#d946ef', '#ec4899', '#f43f5e',
]

/** The fixed colour of a tag, from a hash of its UTF-16 code units. */
export function tagColor(tag: string): string {
  let h = 0
  for (let i = 0; i < tag.length; i++) {
    // only the shifted term is cut to 32 bits (<< does that); h itself stays a whole double
    h = tag.charCodeAt(i) + (h << 5) - h
  }
  return TAG_PALETTE[Math.abs(h) % TAG_PALETTE.length] as string
}

// The rules of the tag vocabulary and of a picture's tag list.

// prettier-ignore
export const DEFAULT_TAGS: readonly string[] = [
  '开心', '难过', '生气', '惊讶', '疑惑', '可爱', '搞笑', '吐槽',
  '无奈', '点赞', '感动', '害怕', '得意', '害羞', '鄙视', '赞同',
  '反对', '疑问', '淡定', '兴奋', '期待', '无聊', '疲惫', '困惑',
]

/** The tags with `from` and `to` made one `to`, at the place of whichever comes first. */
export function mergeTag(tags: readonly string[], from: string, to: string): string[] {
  const merged: string[] = []
  let placed = false
  for (const tag of tags) {
    if (tag !== from && tag !== to) merged.push(tag)
    else if (!placed) {
      merged.push(to)
      placed = true
    }
  }
  return merged
}

/** Ascending by UTF-16 code units, independent of any locale. */
export function sortTags(tags: Iterable<string>): string[] {
  return Array.from(tags).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
}

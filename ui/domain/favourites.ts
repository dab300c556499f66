// Favourites live in the file names, as any tag does: the tag 收藏 marks one.
import type { MemeFile } from './records'

export const FAVOURITE_TAG = '收藏'

export function isFavourite(file: MemeFile): boolean {
  return file.tags.includes(FAVOURITE_TAG)
}

/** The tags with 收藏 added at the end, or taken out wherever it stands. */
export function favouriteToggled(tags: readonly string[]): string[] {
  return tags.includes(FAVOURITE_TAG) ? tags.filter((tag) => tag !== FAVOURITE_TAG) : [...tags, FAVOURITE_TAG]
}

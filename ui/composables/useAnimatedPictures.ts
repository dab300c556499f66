import { reactive, watch } from 'vue'
import { invokeCommand } from '@/bridge/client'
import { pictureRevision } from '@/bridge/pictureRevisions'
import type { MemeFile } from '@/domain/records'

function isGifName(name: string): boolean {
  return name.toLowerCase().endsWith('.gif')
}

function isWebpName(name: string): boolean {
  return name.toLowerCase().endsWith('.webp')
}

/**
 * For a component's setup: whether each of the pictures it shows is animated. A GIF is known by
 * its name; a WebP only by its file's start, which the backend reads for the WebP pictures shown
 * (asked once per path and revision), so the folder's scan never opens a file.
 */
export function useAnimatedPictures(shown: () => MemeFile[]): (file: MemeFile) => boolean {
  // path -> the revision asked about, and whether it was animated then
  const known = reactive(new Map<string, { revision: number; animated: boolean }>())

  async function ask(paths: string[]) {
    const revisions = new Map(paths.map((path) => [path, pictureRevision(path)]))
    for (const [path, revision] of revisions) known.set(path, { revision, animated: false })
    try {
      const animated = new Set(await invokeCommand('animated_pictures', { filePaths: paths }))
      for (const [path, revision] of revisions)
        if (known.get(path)?.revision === revision) known.set(path, { revision, animated: animated.has(path) })
    } catch (error) {
      console.error('Failed to ask which pictures are animated:', error)
    }
  }

  watch(
    () =>
      shown().filter((file) => isWebpName(file.name) && known.get(file.path)?.revision !== pictureRevision(file.path)),
    (unasked) => {
      if (unasked.length > 0) void ask(unasked.map((file) => file.path))
    },
    { immediate: true },
  )

  return (file) => isGifName(file.name) || (known.get(file.path)?.animated ?? false)
}

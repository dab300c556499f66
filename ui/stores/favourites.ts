import { defineStore } from 'pinia'
import { ref } from 'vue'
import { hostPlatform } from '../bridge/platform'
import { errorText } from '../domain/errorText'
import { favouriteToggled, isFavourite } from '../domain/favourites'
import type { MemeFile } from '../domain/records'
import { buildTaggedName, renameFailureText, tagListError } from '../domain/tagNames'
import { useNoticeStore } from './notice'
import { useRecentlySentStore } from './recentlySent'
import { useTagPassStore } from './tagPasses'

// 收藏 put into a picture's name or taken out of it, by the rename every save of tags takes: a
// step of the undo journal, so Ctrl+Z takes it back.
export const useFavouriteStore = defineStore('favourites', () => {
  const passes = useTagPassStore()
  const notice = useNoticeStore()
  const recent = useRecentlySentStore()
  // one at a time: a held key must not rename a picture whose last rename is still on its way
  const toggling = ref(false)

  /** Answers whether the picture's name changed. */
  async function toggleFavourite(file: MemeFile): Promise<boolean> {
    if (toggling.value) return false
    // a pass or an undo renames pictures meanwhile: this one waits for the user's next try
    if (passes.tagPass || passes.undoing) {
      notice.show(passes.undoing ? '正在撤销，请稍候' : '正在处理其他标签，请稍候')
      return false
    }
    const tags = favouriteToggled(file.tags)
    const tooLong = tagListError(file.name, tags, hostPlatform())
    if (tooLong) {
      notice.show(`无法收藏「${file.name}」：${tooLong}`, 'error')
      return false
    }
    const name = file.name
    const adding = !isFavourite(file)
    toggling.value = true
    try {
      await passes.tagFile(file.path, tags, `${adding ? '收藏' : '取消收藏'}「${name}」`)
    } catch (error) {
      notice.show(`「${name}」${renameFailureText(errorText(error), buildTaggedName(name, tags))}`, 'error')
      return false
    } finally {
      toggling.value = false
    }
    notice.show(adding ? `已收藏：${name}` : `已取消收藏：${name}`)
    // the recently sent row names the picture by its path, which the backend has followed
    void recent.refresh()
    return true
  }

  return { toggling, toggleFavourite }
})

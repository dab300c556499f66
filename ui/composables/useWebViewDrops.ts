import { useWindowListener } from '@/composables/useWindowListener'
import { handDroppedFiles, pageTakesDrops } from '@/bridge/client'
import { useNoticeStore } from '@/stores/notice'

/** What an older Windows web view shows when files are dropped, since it cannot pass them on. */
export const OLD_RUNTIME_DROP_TEXT = '当前的 WebView2 运行时太旧，不能拖入图片：请更新运行时，或复制图片后按 Ctrl+V'

function carriesFiles(event: DragEvent): boolean {
  return event.dataTransfer?.types.includes('Files') ?? false
}

/**
 * Where the host's web view gives dropped files to the page alone (Windows), the page takes the
 * drop and hands the File objects to the host, which keeps them and answers as the Linux host does
 * after a drop on its window. `ownDrag` tells a drag of our own pictures, never taken back in.
 */
export function useWebViewDrops(ownDrag: () => boolean) {
  if (!pageTakesDrops()) return
  const notice = useNoticeStore()

  // without this the web view would open the file itself
  function handleDragOver(event: DragEvent) {
    if (!carriesFiles(event)) return
    event.preventDefault()
    if (event.dataTransfer) event.dataTransfer.dropEffect = ownDrag() ? 'none' : 'copy'
  }

  function handleDrop(event: DragEvent) {
    if (!carriesFiles(event)) return
    event.preventDefault()
    if (ownDrag()) return
    const files = Array.from(event.dataTransfer?.files ?? [])
    if (files.length === 0) return
    if (!handDroppedFiles(files)) notice.show(OLD_RUNTIME_DROP_TEXT, 'error')
  }

  useWindowListener('dragenter', handleDragOver)
  useWindowListener('dragover', handleDragOver)
  useWindowListener('drop', handleDrop)
}

import { invokeCommand } from '@/bridge/client'
import { errorText } from '@/domain/errorText'
import { useNoticeStore } from '@/stores/notice'

/** For a component's setup: the function that opens the file manager with the picture selected. */
export function useShowInFolder(): (path: string) => Promise<void> {
  const notice = useNoticeStore()
  return async (path) => {
    try {
      await invokeCommand('show_in_folder', { filePath: path })
    } catch (error) {
      console.error('Failed to show the picture in its folder:', error)
      notice.show(`无法打开文件管理器：${errorText(error)}`, 'error')
    }
  }
}

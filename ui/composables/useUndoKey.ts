import { editsText } from '@/domain/textField'
import { useWindowListener } from '@/composables/useWindowListener'
import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'

/** Takes back the application's last change to the folder and says what came of it. */
export async function undoLastChange(): Promise<void> {
  const memes = useMemeStore()
  const notice = useNoticeStore()
  try {
    const outcome = await memes.undoLast()
    if (!outcome) {
      notice.show(
        memes.tagPass ? '请等当前的标签操作完成后再撤销' : memes.undoing ? '正在撤销，请稍候' : '没有可撤销的操作',
      )
      return
    }
    const failed = outcome.failed > 0 ? `（${outcome.failed} 张图片已被其他程序改动或移走，未能撤销）` : ''
    const stayed = outcome.trashStayed
    const inTrash = stayed ? `（${stayed.count} 张图片未能从回收站放回：${stayed.reason}）` : ''
    notice.show(`已撤销：${outcome.label}${failed}${inTrash}`)
  } catch (error) {
    console.error('Failed to undo:', error)
    notice.show('撤销失败，请重试', 'error')
  }
}

/** Ctrl+Z in the view takes back the last change; in a field holding text it stays the field's own. */
export function useUndoKey() {
  useWindowListener('keydown', (event: KeyboardEvent) => {
    if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return
    if (event.key !== 'z' && event.key !== 'Z') return
    if (editsText(event.target)) return
    event.preventDefault()
    void undoLastChange()
  })
}

import { onBeforeUnmount, onMounted } from 'vue'
import { useRouter } from 'vue-router'
import { useWindowListener } from '@/composables/useWindowListener'
import { isInputMethodKey } from '@/domain/inputMethod'
import { isValueField } from '@/domain/textField'
import { useWebViewDrops } from '@/composables/useWebViewDrops'
import { invokeCommand, onBackendEvent } from '@/bridge/client'
import { useNoticeStore } from '@/stores/notice'
import { useSettingsStore } from '@/stores/settings'
import type { ImportOutcome } from '@/domain/records'
import { errorText } from '@/domain/errorText'

export type { ImportOutcome }

/** What the host sends once pictures were dropped on the window from another program. */
export const PICTURES_DROPPED_EVENT = 'pictures_dropped'

// a drag of our own pictures out of the window must never come back in as copies
let ownDragRunning = false

/** For a drag that starts in the window: its drops are not imported while it runs. */
export function setOwnDragRunning(running: boolean) {
  ownDragRunning = running
}

/** The message after an import: how many were added, how many were there already. */
export function importMessage(outcome: ImportOutcome): string {
  const parts: string[] = []
  if (outcome.added.length > 0) parts.push(`已添加 ${outcome.added.length} 张图片`)
  if (outcome.existing.length > 0) parts.push(`${outcome.existing.length} 张已在文件夹中`)
  if (outcome.refused.length > 0) parts.push(`${outcome.refused.length} 个没有添加：${outcome.refused[0]}`)
  return parts.join('，')
}

/** Puts text where the field's selection is, as a paste would, and tells the field's owner. */
function pasteText(field: HTMLInputElement | HTMLTextAreaElement, text: string) {
  const start = field.selectionStart ?? field.value.length
  const end = field.selectionEnd ?? start
  field.setRangeText(text, start, end, 'end')
  field.dispatchEvent(new Event('input', { bubbles: true }))
}

/**
 * For the root component: Ctrl+V in the search and tagging views keeps the clipboard's picture
 * or picture files in the folder, and pictures dropped on the window are kept the same way;
 * then the tagging view opens on the new picture (or the one already there).
 */
export function usePictureImport() {
  const router = useRouter()
  const settings = useSettingsStore()
  const notice = useNoticeStore()
  let isImporting = false
  // a drop that came while an import ran: the host keeps it until it is asked for
  let dropWaiting = false
  let stop: (() => void) | undefined

  // the message comes with the tagging view, so it stays up while the picture is there to see
  async function showKept(outcome: ImportOutcome) {
    const shown = outcome.added[0] ?? outcome.existing[0]
    if (shown !== undefined) await router.push({ name: 'tagging', query: { picture: shown } })
    notice.show(importMessage(outcome))
  }

  async function runImport(command: 'import_clipboard' | 'import_dropped', field: Element | null) {
    const folderPath = settings.folderPath
    if (!folderPath) {
      notice.show('请先选择表情包文件夹', 'error')
      return
    }
    if (isImporting) {
      if (command === 'import_dropped') dropWaiting = true
      return
    }
    isImporting = true
    try {
      const outcome = await invokeCommand(command, { folderPath })
      if (outcome.text === null) await showKept(outcome)
      // only text: the paste the key would have made, where the user typed
      else if (isValueField(field) && field.isConnected) pasteText(field, outcome.text)
      else if (router.currentRoute.value.name === 'tagging') notice.show('剪贴板中没有图片', 'error')
    } catch (error) {
      notice.show(errorText(error), 'error')
    } finally {
      isImporting = false
    }
    if (dropWaiting) {
      dropWaiting = false
      await runImport('import_dropped', null)
    }
  }

  function handleKeydown(event: KeyboardEvent) {
    if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return
    if (event.key !== 'v' && event.key !== 'V') return
    if (isInputMethodKey(event)) return
    const view = router.currentRoute.value.name
    if (view !== 'gallery' && view !== 'tagging') return
    const focused = document.activeElement
    // the tag fields always paste text
    if (focused?.closest('.tag-input')) return
    event.preventDefault()
    void runImport('import_clipboard', focused)
  }

  useWindowListener('keydown', handleKeydown)
  useWebViewDrops(() => ownDragRunning)
  onMounted(() => {
    stop = onBackendEvent(PICTURES_DROPPED_EVENT, () => {
      if (!ownDragRunning) void runImport('import_dropped', null)
    })
  })
  onBeforeUnmount(() => stop?.())
}

import { invokeCommand } from '@/bridge/client'
import { useWindowListener } from '@/composables/useWindowListener'
import { errorText } from '@/domain/errorText'
import { isInputMethodKey } from '@/domain/inputMethod'
import { editsText } from '@/domain/textField'
import { useNoticeStore } from '@/stores/notice'
import { useSelectionStore } from '@/stores/selection'
import { useTagPassStore, type BatchOutcome, type PictureFailure } from '@/stores/tagPasses'

// pictures named in a notice; more are counted
const NAMED_FAILURES = 3

/** The pictures a batch left as they were, for its notice: 「a.png」why；「b.png」why 等 N 张. */
export function failuresText(failed: PictureFailure[]): string {
  const named = failed.slice(0, NAMED_FAILURES).map((failure) => `「${failure.name}」${failure.reason}`)
  const more = failed.length > NAMED_FAILURES ? ` 等 ${failed.length} 张` : ''
  return named.join('；') + more
}

/**
 * For the search view's setup: what Ctrl+A, Escape, E, Delete and Ctrl+C do while several
 * pictures are chosen, heard before the grid's own keys so that those act on the single
 * selection only. `canAct` is false while a dialog of the view has the keys.
 */
export function useManySelected(options: { canAct: () => boolean; openTagPicker: () => void }) {
  const selection = useSelectionStore()
  const passes = useTagPassStore()
  const notice = useNoticeStore()
  // one batch at a time: a held key must not start a second over the same pictures
  let running = false

  async function runBatch(work: () => Promise<BatchOutcome>, said: (done: number) => string) {
    if (running) return
    running = true
    try {
      const outcome = await work()
      if ('refused' in outcome) notice.show(outcome.refused, 'error')
      else if (outcome.failed.length === 0) notice.show(said(outcome.done))
      else
        notice.show(
          `${said(outcome.done)}；${outcome.failed.length} 张未能完成：${failuresText(outcome.failed)}`,
          'error',
        )
    } catch (error) {
      console.error('Failed to act on the chosen pictures:', error)
      notice.show(errorText(error) || '操作失败，请重试', 'error')
    } finally {
      running = false
    }
  }

  /** Adds the tags to every chosen picture; they stay chosen under their new names. */
  function tagChosen(tags: string[]): Promise<void> {
    const paths = selection.chosenFiles.map((file) => file.path)
    const renamed = new Map<string, string>()
    const chosenTags = [...tags]
    return runBatch(
      async () => {
        const outcome = await passes.addTagsToMany(paths, chosenTags, renamed)
        selection.followRenames(renamed)
        return outcome
      },
      (done) => `已给 ${done} 张图片加上标签「${chosenTags.join('、')}」`,
    )
  }

  function trashChosen(): Promise<void> {
    const paths = selection.chosenFiles.map((file) => file.path)
    return runBatch(
      () => passes.trashMany(paths),
      (done) => `已将 ${done} 张图片移到回收站`,
    )
  }

  async function copyChosen(): Promise<void> {
    const files = selection.chosenFiles
    try {
      await invokeCommand('copy_files', { filePaths: files.map((file) => file.path) })
      notice.show(`已复制 ${files.length} 张图片`)
    } catch (error) {
      console.error('Failed to copy the pictures:', error)
      notice.show(`复制失败：${errorText(error)}`, 'error')
    }
  }

  function handleKeydown(event: KeyboardEvent) {
    if (!options.canAct() || isInputMethodKey(event)) return
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey
    const ctrlOnly = event.ctrlKey && !event.altKey && !event.metaKey
    if (ctrlOnly && !event.shiftKey && (event.key === 'a' || event.key === 'A')) {
      // in a field holding text, Ctrl+A selects that text
      if (editsText(event.target)) return
      selection.selectAll()
    } else if (!selection.isMany) return
    else if (event.key === 'Escape') selection.clear()
    else if (plain && (event.key === 'e' || event.key === 'E') && !editsText(event.target)) options.openTagPicker()
    else if (plain && event.key === 'Delete' && !editsText(event.target)) void trashChosen()
    // as the grid's Ctrl+C: the key value "c" alone
    else if (ctrlOnly && event.key === 'c') void copyChosen()
    else return
    event.preventDefault()
    // the grid's own keys would act on the single selection too
    event.stopImmediatePropagation()
  }

  useWindowListener('keydown', handleKeydown, true)
  return { tagChosen, trashChosen, copyChosen }
}

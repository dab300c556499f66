import type { FolderImportOutcome, FolderImportProgress } from './records'

/** The summary after an import of a folder, for the notice line. */
export function folderImportMessage(outcome: FolderImportOutcome): string {
  const { added, existing, repeated, refused, skipped } = outcome
  if (added.length === 0 && existing === 0 && repeated === 0 && refused.length === 0)
    return outcome.stopped ? '已停止导入，没有添加图片' : '这个文件夹中没有图片'
  let text = `已添加 ${added.length} 张，${existing} 张已在文件夹中`
  if (repeated > 0) text += `，${repeated} 张重复的只添加了一次`
  if (refused.length > 0) text += `，${refused.length} 个没有添加：${refused[0]}`
  if (skipped > 0) text += `（另有 ${skipped} 个不是图片的文件）`
  if (outcome.truncated) text += '（文件夹太大或层次太深，只导入了一部分）'
  return outcome.stopped ? `已停止导入：${text}` : text
}

/** The progress line while an import runs. */
export function folderImportProgressText(progress: FolderImportProgress | null): string {
  if (!progress || progress.phase === 'list') return '正在查找图片…'
  return `正在导入 ${progress.done} / ${progress.total}`
}

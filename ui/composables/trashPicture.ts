import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import type { MemeFile } from '@/stores/records'

/** Whether Delete belongs to a text field here: one that holds text it would delete from. */
export function deleteEditsText(target: EventTarget | null): boolean {
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return target.value !== ''
  return target instanceof HTMLElement && target.isContentEditable
}

/**
 * Moves a picture into the system's trash and says where it went, or why it stayed where it was.
 * Answers whether it went.
 */
export async function trashPicture(file: MemeFile): Promise<boolean> {
  const memes = useMemeStore()
  const notice = useNoticeStore()
  try {
    await memes.trashPicture(file.path)
  } catch (error) {
    console.error('Failed to move the picture to the trash:', error)
    notice.show(typeof error === 'string' ? error : '无法移到回收站，图片仍在原处', 'error')
    return false
  }
  notice.show(`已移到回收站：${file.name}`)
  return true
}

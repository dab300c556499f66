import { useMemeStore } from '@/stores/memes'
import { useNoticeStore } from '@/stores/notice'
import type { MemeFile } from '@/domain/records'
import { errorText } from '@/domain/errorText'

/**
 * For a component's setup: the function that moves a picture into the system's trash and says
 * where it went, or why it stayed where it was. It answers whether it went.
 */
export function useTrashPicture(): (file: MemeFile) => Promise<boolean> {
  const memes = useMemeStore()
  const notice = useNoticeStore()
  return (file) => trashPicture(memes, notice, file)
}

async function trashPicture(
  memes: ReturnType<typeof useMemeStore>,
  notice: ReturnType<typeof useNoticeStore>,
  file: MemeFile,
): Promise<boolean> {
  try {
    await memes.trashPicture(file.path)
  } catch (error) {
    console.error('Failed to move the picture to the trash:', error)
    notice.show(errorText(error) || '无法移到回收站，图片仍在原处', 'error')
    return false
  }
  notice.show(`已移到回收站：${file.name}`)
  return true
}

import { onBeforeUnmount, onMounted } from 'vue'
import { onBackendEvent } from '@/bridge/client'
import type { PictureWordsRead } from '@/domain/records'
import { PICTURE_WORDS_READ_EVENT, usePictureWordsStore } from '@/stores/pictureWords'

/** For the root component: the words the host reads in the background reach the pictures. */
export function usePictureWordsRead() {
  const words = usePictureWordsStore()
  let stop: (() => void) | undefined
  onMounted(() => {
    stop = onBackendEvent<PictureWordsRead>(PICTURE_WORDS_READ_EVENT, (read) => words.applyRead(read))
  })
  onBeforeUnmount(() => stop?.())
}

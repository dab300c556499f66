import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'

/** How long a notice stays before it fades, unless a newer one replaces it first. */
export const NOTICE_MS = 4000

export type NoticeKind = 'info' | 'error'

export interface Notice {
  id: number
  text: string
  kind: NoticeKind
}

// One line at the foot of the window that says what an action did: a newer notice replaces the
// one shown, so a burst of actions never stacks messages over the pictures.
export const useNoticeStore = defineStore('notice', () => {
  const current = shallowRef<Notice | null>(null)
  const shownCount = ref(0)
  let timer: ReturnType<typeof setTimeout> | undefined

  function show(text: string, kind: NoticeKind = 'info') {
    clearTimeout(timer)
    current.value = { id: ++shownCount.value, text, kind }
    timer = setTimeout(dismiss, NOTICE_MS)
  }

  function dismiss() {
    clearTimeout(timer)
    current.value = null
  }

  return { current, show, dismiss }
})

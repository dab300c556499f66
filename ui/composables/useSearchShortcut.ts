import { nextTick, onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { useRouter } from 'vue-router'
import { invokeCommand, onBackendEvent } from '@/bridge/client'

/** What the host sends once its global shortcut (Ctrl+Alt+M) has brought the window forward. */
export const SEARCH_SHORTCUT_EVENT = 'search_shortcut'

// Presses the search view has yet to answer; it selects its search box's text on each.
const presses = ref(0)

/** For the root component: the shortcut opens the search view, wherever the page is. */
export function useSearchShortcut() {
  const router = useRouter()
  let stop: (() => void) | undefined

  async function openSearch() {
    if (router.currentRoute.value.name !== 'gallery') await router.push('/gallery')
    await nextTick()
    presses.value++
  }

  onMounted(() => {
    stop = onBackendEvent(SEARCH_SHORTCUT_EVENT, () => void openSearch())
  })
  onBeforeUnmount(() => stop?.())
}

/** For the search view, in its setup: `selectSearch` runs on every press of the shortcut. */
export function onSearchShortcut(selectSearch: () => void) {
  watch(presses, () => selectSearch())
}

/** Minimises the window, so the focus goes back to the program the user came from. */
export async function minimizeWindow(): Promise<void> {
  await invokeCommand('minimize_window')
}

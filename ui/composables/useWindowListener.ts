import { onBeforeUnmount, onMounted } from 'vue'

/**
 * Listens to an event of the whole window while the calling component is mounted; `capture`
 * hears it before any element does.
 */
export function useWindowListener<K extends keyof WindowEventMap>(
  type: K,
  listener: (event: WindowEventMap[K]) => void,
  capture = false,
) {
  onMounted(() => window.addEventListener(type, listener, capture))
  onBeforeUnmount(() => window.removeEventListener(type, listener, capture))
}

import { onBeforeUnmount, readonly, ref } from 'vue'
import { setOwnDragRunning } from '@/composables/usePictureImport'
import { invokeCommand, onBackendEvent } from '@/bridge/client'

/** What the host sends when a drag it began for start_file_drag has ended, dropped or not. */
export const FILE_DRAG_ENDED_EVENT = 'file_drag_ended'
/** How far the pointer moves with the button held before a press on a picture becomes a drag. */
export const DRAG_THRESHOLD_PX = 6

const running = ref(false)
/**
 * True while a picture dragged out of the window is on its way: a drop onto the window itself
 * during it is that picture coming back, not one to keep.
 */
export const isDraggingFileOut = readonly(running)

let stopListening: (() => void) | undefined

// the import ignores drops while it runs: the picture coming back is not one to keep
function setRunning(value: boolean) {
  running.value = value
  setOwnDragRunning(value)
}

async function startDrag(path: string) {
  stopListening ??= onBackendEvent(FILE_DRAG_ENDED_EVENT, () => setRunning(false))
  setRunning(true)
  try {
    await invokeCommand('start_file_drag', { filePath: path })
  } catch (error) {
    setRunning(false)
    console.error('Failed to start the drag:', error)
  }
}

/**
 * Dragging a picture out of the window hands the file itself to the system's drag, so a chat
 * program or file manager gets the file (a GIF with its animation). The page only sees the press
 * and the first moves; the host takes over while the button is still held.
 */
export function useFileDragOut() {
  let stopTracking: (() => void) | undefined

  function stop() {
    stopTracking?.()
    stopTracking = undefined
  }

  /** For `pointerdown` on the element that shows the picture at `path`. */
  function onPointerDown(event: PointerEvent, path: string) {
    if (event.button !== 0 || event.pointerType === 'touch') return
    stop()
    const { clientX: x, clientY: y } = event
    const move = (moved: PointerEvent) => {
      // the release went elsewhere (out of the window): no drag without the button
      if ((moved.buttons & 1) === 0) return stop()
      if (Math.hypot(moved.clientX - x, moved.clientY - y) < DRAG_THRESHOLD_PX) return
      stop()
      void startDrag(path)
    }
    window.addEventListener('pointermove', move)
    window.addEventListener('pointerup', stop)
    window.addEventListener('pointercancel', stop)
    stopTracking = () => {
      window.removeEventListener('pointermove', move)
      window.removeEventListener('pointerup', stop)
      window.removeEventListener('pointercancel', stop)
    }
  }

  onBeforeUnmount(stop)
  return { onPointerDown }
}

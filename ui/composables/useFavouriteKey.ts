import { useWindowListener } from '@/composables/useWindowListener'
import { isInputMethodKey } from '@/domain/inputMethod'
import type { MemeFile } from '@/domain/records'
import { isTextField } from '@/domain/textField'
import { useFavouriteStore } from '@/stores/favourites'

/** F toggles 收藏 on the picture the view's keys act on; in a text field it stays a letter. */
export function useFavouriteKey(target: () => MemeFile | null | undefined) {
  const favourites = useFavouriteStore()
  useWindowListener('keydown', (event: KeyboardEvent) => {
    if (event.key !== 'f' && event.key !== 'F') return
    if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return
    if (isInputMethodKey(event) || isTextField(event.target)) return
    const file = target()
    if (!file) return
    event.preventDefault()
    void favourites.toggleFavourite(file)
  })
}

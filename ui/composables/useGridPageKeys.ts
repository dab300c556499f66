import { useWindowListener } from '@/composables/useWindowListener'
import { isInputMethodKey } from '@/domain/inputMethod'
import { isTextField, isValueField } from '@/domain/textField'

/**
 * For the search view's setup, after the grid's own keys: PageUp and PageDown turn the pages,
 * and a character typed while no field has the focus (after a click on a picture took it out of
 * the search box, or the preview closed) goes into the field `typeInto` answers, at its end,
 * instead of nowhere. `active` is false while a dialog of the view has the keys.
 */
export function useGridPageKeys(options: {
  active: () => boolean
  turnPage: (step: 1 | -1) => void
  typeInto: () => { focus(): void } | null
}) {
  useWindowListener('keydown', (event: KeyboardEvent) => {
    // a key the grid or a field acted on is theirs
    if (!options.active() || event.defaultPrevented || isInputMethodKey(event)) return
    if (event.ctrlKey || event.altKey || event.metaKey) return
    if (event.key === 'PageUp' || event.key === 'PageDown') {
      event.preventDefault()
      options.turnPage(event.key === 'PageUp' ? -1 : 1)
      return
    }
    if (event.key.length !== 1 || isTextField(event.target)) return
    // only where the focus is nowhere: a focused button keeps its Space and Enter
    const focused = document.activeElement
    if (focused !== null && focused !== document.body) return
    const field = options.typeInto()
    if (!field) return
    // moved before the key's character is inserted: the character lands in the field
    field.focus()
    const typing = document.activeElement
    if (isValueField(typing)) typing.setSelectionRange(typing.value.length, typing.value.length)
  })
}

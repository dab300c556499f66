/**
 * Whether a key press belongs to an input method: while it composes, and the Enter or Escape that
 * ends the composition (WebKit fires compositionend before that keydown, marked with keyCode 229).
 */
export function isInputMethodKey(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229
}

/** A text field that knows whether an input method is composing in it (OwInput). */
export interface ComposingField {
  isComposing(): boolean
  pressCutsComposition(pressedAt: number): boolean
}

/**
 * For a button that adds what a text field holds (添加): the composed text counts only once its
 * composition has ended with the input method's own choice. A press while a word is composed
 * adds nothing: the press keeps the focus in the field, and a composition the press itself cut
 * short leaves no raw letters behind ("xin xian" is never a tag).
 */
export function addButtonHandlers(field: () => ComposingField | null | undefined, add: () => void) {
  let pressedWhileComposing = false
  return {
    onPress(event: MouseEvent) {
      pressedWhileComposing = field()?.pressCutsComposition(event.timeStamp) ?? false
      event.preventDefault()
    },
    onClick() {
      const composing = pressedWhileComposing || (field()?.isComposing() ?? false)
      pressedWhileComposing = false
      if (!composing) add()
    },
  }
}

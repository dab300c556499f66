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
}

/**
 * For a button that adds what a text field holds (添加): its press keeps the focus in the field,
 * so a word being composed there goes on being composed, and a click pressed or released while
 * it is composed adds nothing. The composed text counts only once its composition has ended;
 * until then the field holds the input method's raw letters ("xin xian").
 */
export function addButtonHandlers(field: () => ComposingField | null | undefined, add: () => void) {
  let pressedWhileComposing = false
  return {
    onPress(event: MouseEvent) {
      pressedWhileComposing = field()?.isComposing() ?? false
      event.preventDefault()
    },
    onClick() {
      const composing = pressedWhileComposing || (field()?.isComposing() ?? false)
      pressedWhileComposing = false
      if (!composing) add()
    },
  }
}

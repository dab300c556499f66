/**
 * Whether a key press belongs to an input method: while it composes, and the Enter or Escape that
 * ends the composition (WebKit fires compositionend before that keydown, marked with keyCode 229).
 */
export function isInputMethodKey(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229
}

/** A field that holds a value the page can put text into: an input or a textarea. */
export function isValueField(target: EventTarget | null): target is HTMLInputElement | HTMLTextAreaElement {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement
}

/** Whether the keys pressed in `target` type text: a value field or editable content. */
export function isTextField(target: EventTarget | null): boolean {
  return isValueField(target) || (target instanceof HTMLElement && target.isContentEditable)
}

/**
 * Whether an editing key (Delete, Ctrl+Z) belongs to the text field it was pressed in: one that
 * holds text. In an empty field the key acts on the picture or the view instead.
 */
export function editsText(target: EventTarget | null): boolean {
  if (isValueField(target)) return target.value !== ''
  return isTextField(target)
}

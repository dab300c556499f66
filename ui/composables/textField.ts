/**
 * Whether an editing key (Delete, Ctrl+Z) belongs to the text field it was pressed in: one that
 * holds text. In an empty field the key acts on the picture or the view instead.
 */
export function editsText(target: EventTarget | null): boolean {
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) return target.value !== ''
  return target instanceof HTMLElement && target.isContentEditable
}

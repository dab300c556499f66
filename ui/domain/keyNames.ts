/**
 * Whether a key press is Tab. X11 sends Shift+Tab as ISO_Left_Tab, which WebKitGTK hands the page
 * as the key "Unidentified": the physical key (code) still says Tab.
 */
export function isTabKey(event: KeyboardEvent): boolean {
  return event.key === 'Tab' || (event.key === 'Unidentified' && event.code === 'Tab')
}

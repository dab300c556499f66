// Which host shows the page: the Windows shell's web view answers on window.chrome.webview, the
// Linux one on window.webkit. File-name rules differ between the two.

import type { Platform } from '../domain/tagNames'

export type { Platform }

export function hostPlatform(): Platform {
  return typeof window !== 'undefined' && window.chrome?.webview ? 'windows' : 'linux'
}

// Which host shows the page: the Windows shell's web view answers on window.chrome.webview, the
// Linux one on window.webkit. File-name rules differ between the two.

export type Platform = 'linux' | 'windows'

export function hostPlatform(): Platform {
  return typeof window !== 'undefined' && window.chrome?.webview ? 'windows' : 'linux'
}

import type { Platform } from '@/domain/tagNames'

/** Makes the page see the host of `platform`: Windows through a fake of its web view's channel. */
export function showOn(platform: Platform) {
  if (platform === 'windows') window.chrome = { webview: { postMessage() {}, addEventListener() {} } }
  else delete window.chrome
}

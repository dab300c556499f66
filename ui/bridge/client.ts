// The one module that reaches the backend: commands over the host's message bridge,
// pictures through the host's asset scheme.
import { errorText } from '../domain/errorText'
import { pictureRevision } from './pictureRevisions'
import { hostPlatform } from './platform'
import { decoderOf, type ArgsOf, type CommandName, type ResultOf } from './commands'
import { DROPPED_FILES_MESSAGE, webViewHandler, type WebViewChannel } from './webViewChannel'

interface IpcHandler {
  postMessage(message: string): Promise<unknown>
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } }
    chrome?: { webview?: WebViewChannel }
  }
}

export type CommandArgs = Record<string, unknown>

export const BRIDGE_MISSING = 'Command bridge is not available'

function ipcHandler(): IpcHandler | undefined {
  if (typeof window === 'undefined') return undefined
  const linux = window.webkit?.messageHandlers?.ipc
  if (linux) return linux
  const windows = window.chrome?.webview
  return windows ? webViewHandler(windows) : undefined
}

// A command without arguments may leave them out.
type ArgsParameter<N extends CommandName> =
  Record<string, never> extends ArgsOf<N> ? [args?: ArgsOf<N>] : [args: ArgsOf<N>]

/** Sends one command; resolves with its decoded result, rejects with its error text (a string). */
export async function invokeCommand<N extends CommandName>(name: N, ...[args]: ArgsParameter<N>): Promise<ResultOf<N>> {
  const handler = ipcHandler()
  if (!handler) throw `${BRIDGE_MISSING}: ${name}`
  const post = (message: string) => send(handler, name, message)
  try {
    return await decoderOf(name)(post, name, args ?? {})
  } catch (error) {
    // a text is the host's answer or the bridge's; anything else is a reply that did not decode
    if (typeof error === 'string') throw error
    throw `Invalid reply to ${name}: ${errorText(error)}`
  }
}

async function send(handler: IpcHandler, name: string, message: string): Promise<string> {
  let reply: unknown
  try {
    reply = await handler.postMessage(message)
  } catch (error) {
    throw errorText(error)
  }
  if (typeof reply !== 'string') throw `Invalid reply to ${name}: not a JSON text`
  return reply
}

function assetUrl(path: string): string {
  const base = hostPlatform() === 'windows' ? 'http://asset.localhost/' : 'asset://localhost/'
  return base + encodeURIComponent(path)
}

// "v", which the hosts pass over, once the picture changed while shown (pictureRevisions.ts)
function revisionQuery(path: string, first: string): string {
  const revision = pictureRevision(path)
  return revision === 0 ? '' : `${first}v=${revision}`
}

/**
 * Address under which the host serves a local file: the whole path percent-encoded as UTF-8,
 * separators included, so the web view cannot resolve a ".." away before the host refuses it.
 * The Windows web view serves no scheme of its own, so its host answers an http origin instead.
 * A picture written since the page first showed it gets a new address, so it is loaded again.
 */
export function localFileUrl(path: string): string {
  return assetUrl(path) + revisionQuery(path, '?')
}

/**
 * Address of a picture as the grid shows it: the host answers a big picture with a small cached
 * thumbnail and anything else (a sticker, a GIF) with the file itself. The preview and the copy
 * use the picture itself.
 */
export function gridPictureUrl(path: string): string {
  return `${assetUrl(path)}?thumb${revisionQuery(path, '&')}`
}

/**
 * Listens for an event that the host dispatches on the page's window (a running command's
 * progress, for one); the handler gets the event's detail. Returns the function that stops it.
 */
export function onBackendEvent<T>(name: string, handler: (detail: T) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<T>).detail)
  window.addEventListener(name, listener)
  return () => window.removeEventListener(name, listener)
}

/**
 * Whether the page itself takes files dropped from other programs: the Windows web view hands
 * them to the page only (the Linux host takes them from its window).
 */
export function pageTakesDrops(): boolean {
  return hostPlatform() === 'windows'
}

/**
 * Hands dropped files to the Windows host, which keeps them as a drop on the window; false when
 * the web view is too old to pass File objects.
 */
export function handDroppedFiles(files: readonly File[]): boolean {
  const channel = window.chrome?.webview
  if (typeof channel?.postMessageWithAdditionalObjects !== 'function') return false
  channel.postMessageWithAdditionalObjects(DROPPED_FILES_MESSAGE, files)
  return true
}

// The one module that reaches the backend: commands over the host's message bridge,
// pictures through the host's asset scheme.
import { decodeReply } from './packedReplies'

interface IpcHandler {
  postMessage(message: string): Promise<unknown>
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } }
  }
}

export type CommandArgs = Record<string, unknown>

export const BRIDGE_MISSING = 'Command bridge is not available'

function ipcHandler(): IpcHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.ipc
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  return String(error)
}

/** Sends one command; resolves with its decoded result, rejects with its error text (a string). */
export async function invokeCommand<T>(name: string, args: CommandArgs = {}): Promise<T> {
  const handler = ipcHandler()
  if (!handler) throw `${BRIDGE_MISSING}: ${name}`
  let reply: unknown
  try {
    reply = await handler.postMessage(JSON.stringify({ cmd: name, args }))
  } catch (error) {
    throw errorText(error)
  }
  if (typeof reply !== 'string') throw `Invalid reply to ${name}: not a JSON text`
  try {
    return decodeReply(name, reply) as T
  } catch (error) {
    throw `Invalid reply to ${name}: ${errorText(error)}`
  }
}

/**
 * Address under which the host serves a local file: the whole path percent-encoded as UTF-8,
 * separators included, so the web view cannot resolve a ".." away before the host refuses it.
 */
export function localFileUrl(path: string): string {
  return 'asset://localhost/' + encodeURIComponent(path)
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

// The one module that reaches the backend: commands over the host's message bridge,
// pictures through the host's asset scheme.
import type { MemeFile } from './memes'
import { decodeReply, expandListingPart } from './packedReplies'

interface IpcHandler {
  postMessage(message: string): Promise<unknown>
}

/** The Windows host's web view: one-way messages each way, strings only here. */
interface WebViewChannel {
  postMessage(message: string): void
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } }
    chrome?: { webview?: WebViewChannel }
  }
}

export type CommandArgs = Record<string, unknown>

export const BRIDGE_MISSING = 'Command bridge is not available'

interface PendingCall {
  resolve: (text: string) => void
  reject: (error: string) => void
}

// Windows: each request carries an id, so answers may come back in the order commands finish.
// A request is `${id}\n${request}`; an answer is `${id}\nok\n${json}` or `${id}\nerror\n${text}`.
const pendingCalls = new Map<number, PendingCall>()
let lastCallId = 0
let answeredChannel: WebViewChannel | undefined

function onWebViewAnswer(event: { data: unknown }) {
  const data = event.data
  if (typeof data !== 'string') return
  const idEnd = data.indexOf('\n')
  const statusEnd = data.indexOf('\n', idEnd + 1)
  if (idEnd < 0 || statusEnd < 0) return
  const id = Number(data.slice(0, idEnd))
  const call = pendingCalls.get(id)
  if (!call) return
  pendingCalls.delete(id)
  const body = data.slice(statusEnd + 1)
  if (data.slice(idEnd + 1, statusEnd) === 'ok') call.resolve(body)
  else call.reject(body)
}

function webViewHandler(channel: WebViewChannel): IpcHandler {
  if (answeredChannel !== channel) {
    channel.addEventListener('message', onWebViewAnswer)
    answeredChannel = channel
  }
  return {
    postMessage: (message) =>
      new Promise<string>((resolve, reject) => {
        const id = ++lastCallId
        pendingCalls.set(id, { resolve, reject })
        try {
          channel.postMessage(`${id}\n${message}`)
        } catch (error) {
          pendingCalls.delete(id)
          throw error
        }
      }),
  }
}

function ipcHandler(): IpcHandler | undefined {
  if (typeof window === 'undefined') return undefined
  const linux = window.webkit?.messageHandlers?.ipc
  if (linux) return linux
  const windows = window.chrome?.webview
  return windows ? webViewHandler(windows) : undefined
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
  if (name === 'scan_folder') return (await scanInParts(handler, args)) as T
  const reply = await send(handler, name, JSON.stringify({ cmd: name, args }))
  return decoded(name, () => decodeReply(name, reply)) as T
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

function decoded<T>(name: string, decode: () => T): T {
  try {
    return decode()
  } catch (error) {
    throw `Invalid reply to ${name}: ${errorText(error)}`
  }
}

// Requests for the next parts kept waiting at the host, so that it sends one while the page
// expands another.
const PARTS_AHEAD = 2

// A large folder's listing comes in parts: the page expands each while the host lists and sends
// the rest.
async function scanInParts(handler: IpcHandler, args: CommandArgs): Promise<MemeFile[]> {
  const name = 'scan_folder'
  const files: MemeFile[] = []
  const first = await send(handler, name, JSON.stringify({ cmd: name, args, parts: true }))
  const { next: number, folder } = decoded(name, () => expandListingPart(first, files))
  const asked: Promise<string>[] = []
  const ask = () => {
    const reply = send(handler, name, JSON.stringify({ more: number }))
    // Those asked past the last part are refused; only the awaited ones count.
    reply.catch(() => undefined)
    asked.push(reply)
  }
  if (number !== 0) for (let i = 0; i < PARTS_AHEAD; i++) ask()
  for (let next = number; next !== 0; ) {
    const text = await (asked.shift() as Promise<string>)
    next = decoded(name, () => {
      const part = expandListingPart(text, files, folder)
      if (part.next !== 0 && part.next !== number) throw new Error('not a listing of pictures')
      return part.next
    })
    if (next !== 0) ask()
  }
  return files
}

/**
 * Address under which the host serves a local file: the whole path percent-encoded as UTF-8,
 * separators included, so the web view cannot resolve a ".." away before the host refuses it.
 * The Windows web view serves no scheme of its own, so its host answers an http origin instead.
 */
export function localFileUrl(path: string): string {
  const base =
    typeof window !== 'undefined' && window.chrome?.webview
      ? 'http://asset.localhost/'
      : 'asset://localhost/'
  return base + encodeURIComponent(path)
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

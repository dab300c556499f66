// The Windows host's web view: one-way messages each way, strings only here. Each request carries
// an id, so answers may come back in the order commands finish.
// A request is `${id}\n${request}`; an answer is `${id}\nok\n${json}` or `${id}\nerror\n${text}`.

export interface WebViewChannel {
  postMessage(message: string): void
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void
  /** Runtime 1.0.1774.30 and later: DOM objects (dropped File objects) travel with the message. */
  postMessageWithAdditionalObjects?(message: string, objects: ArrayLike<unknown>): void
}

/** The message that carries dropped File objects to the Windows host, which reads their paths. */
export const DROPPED_FILES_MESSAGE = 'dropped_files'

interface PendingCall {
  resolve: (text: string) => void
  reject: (error: string) => void
}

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

/** The channel as a request-and-reply handler: each message resolves with its own answer. */
export function webViewHandler(channel: WebViewChannel) {
  if (answeredChannel !== channel) {
    channel.addEventListener('message', onWebViewAnswer)
    answeredChannel = channel
  }
  return {
    postMessage: (message: string) =>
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

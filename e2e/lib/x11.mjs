// Closing a window the way a window manager's close button does: a WM_DELETE_WINDOW client
// message. The private Xvfb server has no window manager, and xdotool can only destroy a
// window, which the toolkit treats as a fatal X error rather than as a close.
import { connect } from 'node:net'

const pad4 = (n) => (4 - (n % 4)) % 4

function request(opcode, data, detail = 0) {
  const head = Buffer.alloc(4)
  head.writeUInt8(opcode, 0)
  head.writeUInt8(detail, 1)
  head.writeUInt16LE((4 + data.length) / 4, 2)
  return Buffer.concat([head, data])
}

function internAtom(name) {
  const text = Buffer.from(name, 'latin1')
  const data = Buffer.alloc(4 + text.length + pad4(text.length))
  data.writeUInt16LE(text.length, 0)
  text.copy(data, 4)
  return request(16, data)
}

/** One connection to the X server of DISPLAY, reading replies in order. */
class Connection {
  constructor(socket) {
    this.socket = socket
    this.input = Buffer.alloc(0)
    this.waiting = null
    this.failure = null
    const wake = () => this.waiting?.()
    socket.on('data', (chunk) => {
      this.input = Buffer.concat([this.input, chunk])
      wake()
    })
    socket.on('error', (error) => {
      this.failure = error
      wake()
    })
    socket.on('close', () => {
      this.failure ??= new Error('the X server closed the connection')
      wake()
    })
  }

  /** The next `n` bytes the server sends. */
  async read(n) {
    while (this.input.length < n) {
      if (this.failure) throw this.failure
      await new Promise((done) => (this.waiting = done))
    }
    const bytes = this.input.subarray(0, n)
    this.input = this.input.subarray(n)
    return bytes
  }

  /** The next reply (type 1), past any events; an error (type 0) fails. */
  async reply() {
    for (;;) {
      const head = await this.read(32)
      if (head[0] === 0) throw new Error(`X error ${head[1]}`)
      if (head[0] !== 1) continue // an event
      const extra = head.readUInt32LE(4) * 4
      return Buffer.concat([head, await this.read(extra)])
    }
  }
}

/** Asks the window `id` (decimal, as xdotool prints it) to close, as its close button would. */
export async function closeWindow(id) {
  const display = /^:(\d+)/.exec(process.env.DISPLAY ?? '')
  if (!display) throw new Error(`no local DISPLAY: ${process.env.DISPLAY}`)
  const socket = connect(`/tmp/.X11-unix/X${display[1]}`)
  await new Promise((done, fail) => socket.once('connect', done).once('error', fail))
  const x = new Connection(socket)
  try {
    // setup: little-endian, protocol 11.0, no authorisation (the private server asks for none)
    const setup = Buffer.alloc(12)
    setup.write('l', 0, 'latin1')
    setup.writeUInt16LE(11, 2)
    socket.write(setup)
    const head = await x.read(8)
    await x.read(head.readUInt16LE(6) * 4)
    if (head[0] !== 1) throw new Error('the X server refused the connection')

    socket.write(internAtom('WM_PROTOCOLS'))
    const protocols = (await x.reply()).readUInt32LE(8)
    socket.write(internAtom('WM_DELETE_WINDOW'))
    const deleteWindow = (await x.reply()).readUInt32LE(8)

    const event = Buffer.alloc(32)
    event.writeUInt8(33, 0) // ClientMessage
    event.writeUInt8(32, 1) // format: 32-bit data
    event.writeUInt32LE(Number(id), 4)
    event.writeUInt32LE(protocols, 8)
    event.writeUInt32LE(deleteWindow, 12) // data: the protocol, then the time (CurrentTime)
    const send = Buffer.alloc(8)
    send.writeUInt32LE(Number(id), 0) // destination; event mask 0: the window's own client
    socket.write(request(25, Buffer.concat([send, event])))
    // GetInputFocus answers only after the server has handled what came before it
    socket.write(request(43, Buffer.alloc(0)))
    await x.reply()
  } finally {
    socket.destroy()
  }
}

// Waiting in the end-to-end tests: a test waits for a state it can see, polled, never for a time.

/** Resolves after `ms`: for polling and for a server paced on purpose, not to let things settle. */
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms))

/** Polls `check` until it answers something truthy, and answers that; fails after `timeout` ms. */
export async function waitUntil(check, { timeout = 10000, interval = 100 } = {}) {
  const end = Date.now() + timeout
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting for ${check}`)
    await sleep(interval)
  }
}

// The desktop's tray as the application meets it on the session bus: a stand-in host
// (status-notifier-watcher.py) that takes its StatusNotifierItem, and the item's menu
// (com.canonical.dbusmenu), read and clicked over the bus as a tray host does.
import { execFileSync, spawn } from 'node:child_process'
import { fileURLToPath } from 'node:url'

import { waitUntil } from './wait.mjs'

const watcherScript = fileURLToPath(new URL('./status-notifier-watcher.py', import.meta.url))

function gdbus(address, ...args) {
  return execFileSync('gdbus', ['call', '--address', address, ...args], { encoding: 'utf8', timeout: 10000 })
}

/** Starts the stand-in tray host on the bus at `address`; answers { items, stop }. */
export async function startTrayHost(address) {
  // the system's Python, which has python3-dbus and python3-gi
  const host = spawn('/usr/bin/python3', [watcherScript, address], { stdio: ['ignore', 'pipe', 'inherit'] })
  const lines = []
  host.stdout.on('data', (chunk) => lines.push(...chunk.toString('utf8').split('\n').filter(Boolean)))
  const exited = new Promise((done) => host.once('exit', done))
  await waitUntil(() => {
    if (host.exitCode !== null) throw new Error(`the tray host ended with ${host.exitCode}`)
    return lines.includes('ready')
  })
  return {
    /** The items registered so far: [{ name, path }]. */
    items: () =>
      lines.filter((line) => line.startsWith('item ')).map((line) => {
        const [, name, path] = line.split(' ')
        return { name, path }
      }),
    stop: async () => {
      host.kill('SIGKILL')
      await exited
    },
  }
}

/** The menu of the item { name, path }: [{ id, label }] of its entries, in order. */
export function trayMenu(address, item) {
  const menuPath = gdbus(address, '--dest', item.name, '--object-path', item.path,
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu')
    .match(/objectpath '([^']+)'/)[1]
  const layout = gdbus(address, '--dest', item.name, '--object-path', menuPath,
    '--method', 'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]')
  const entries = [...layout.matchAll(/\((\d+), \{[^}]*'label': <'([^']*)'>/g)].map(([, id, label]) => ({
    id: Number(id),
    label,
  }))
  return { menuPath, entries }
}

/** Clicks the entry `label` of the item's menu, as the tray host does when the user picks it. */
export function clickTrayMenu(address, item, label) {
  const { menuPath, entries } = trayMenu(address, item)
  const entry = entries.find((e) => e.label === label)
  if (!entry) throw new Error(`the tray menu has no ${label}: ${JSON.stringify(entries)}`)
  gdbus(address, '--dest', item.name, '--object-path', menuPath, '--method', 'com.canonical.dbusmenu.Event',
    String(entry.id), 'clicked', '<0>', '0')
}

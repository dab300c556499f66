import { vi } from 'vitest'
import { invokeCommand, type CommandArgs } from '@/bridge/client'

export type { CommandArgs }

export type CommandHandler = (args: CommandArgs) => unknown

export interface SentCommand {
  name: string
  args: CommandArgs
}

/** What identify_files answers in the fake backend unless a test says otherwise: one text per path. */
export function identityOf(path: string): string {
  return `identity of ${path}`
}

/**
 * Answers the mocked invokeCommand from a table of handlers (a handler that throws rejects the
 * call with what it threw) and records every command sent, in order. watch_folder, which a scan
 * of another folder sends first, is answered null, identify_files, which a save sends first,
 * with identityOf each path, and picture_words, which follows every scan, with no readings; these
 * are left out of the record unless the table has a handler.
 */
export function fakeBackend(handlers: Record<string, CommandHandler>): SentCommand[] {
  const sent: SentCommand[] = []
  const impl = async (name: string, args: CommandArgs = {}) => {
    if (name === 'watch_folder' && !handlers[name]) return null
    if (name === 'identify_files' && !handlers[name]) return (args.filePaths as string[]).map(identityOf)
    if (name === 'picture_words' && !handlers[name]) return { readings: [], done: 0, total: 0 }
    sent.push({ name, args })
    const handler = handlers[name]
    if (!handler) throw `unexpected command ${name}`
    return handler(args)
  }
  vi.mocked(invokeCommand).mockImplementation(impl as typeof invokeCommand)
  return sent
}

export function namesOf(sent: SentCommand[]): string[] {
  return sent.map((command) => command.name)
}

/** A promise with its resolve and reject at hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

/**
 * A rename_batch handler made of a handler for one rename ({filePath, tags}), called for each in
 * order: what it answers is that picture's new path, what it throws that picture's error.
 */
export function batchOf(renameOne: CommandHandler): CommandHandler {
  return async (args) => {
    const outcomes: ({ path: unknown } | { error: unknown })[] = []
    for (const rename of args.renames as CommandArgs[]) {
      try {
        outcomes.push({ path: await renameOne(rename) })
      } catch (error) {
        outcomes.push({ error })
      }
    }
    return outcomes
  }
}

/** The renames of every rename_batch sent, one after another. */
export function renamesOf(sent: SentCommand[]): CommandArgs[] {
  return sent.flatMap((command) => (command.name === 'rename_batch' ? (command.args.renames as CommandArgs[]) : []))
}

/** The path rename_with_tags answers for one picture: the tag part rebuilt after the marker. */
export function renamedPath(args: CommandArgs): string {
  const path = args.filePath as string
  const dot = path.lastIndexOf('.')
  const stem = path.slice(0, dot).split('_taged_')[0]
  return `${stem}_taged_${(args.tags as string[]).join('_')}${path.slice(dot)}`
}

// Every command the page sends: its arguments and its result, declared once, and how its reply is
// decoded. invokeCommand is checked against this map, so no call names its own result type.
import type {
  DuplicatesFound,
  FolderImportOutcome,
  ImportOutcome,
  MemeFile,
  PictureWords,
  RenameOutcome,
  StickerFolder,
  UpdateInfo,
} from '../domain/records'
import type { SortOrder } from '../domain/sortOrder'
import { scanInParts } from './scanListing'

type None = Record<string, never>

/** How the program lives on the desktop, and whether the desktop has a tray to hold its icon. */
export interface DesktopSettings {
  closeToTray: boolean
  startAtLogin: boolean
  trayAvailable: boolean
}

export interface Commands {
  load_settings: { args: None; result: string | null }
  save_settings: { args: { folderPath: string }; result: null }
  select_folder: { args: None; result: string | null }
  load_tags: { args: None; result: string[] | null }
  save_tags: { args: { tags: string[] }; result: null }
  scan_folder: { args: { folderPath: string }; result: MemeFile[] }
  watch_folder: { args: { folderPath: string }; result: null }
  identify_files: { args: { filePaths: string[] }; result: (string | null)[] }
  rename_with_tags: { args: { filePath: string; tags: string[] }; result: string }
  rename_batch: { args: { renames: { filePath: string; tags: string[] }[] }; result: RenameOutcome[] }
  restore_names: {
    args: { filePaths: string[]; names: string[]; identities: (string | null)[] }
    result: RenameOutcome[]
  }
  trash_picture: { args: { filePath: string; spareIdentity?: string }; result: string | null }
  restore_trashed: { args: { filePaths: string[]; identities: (string | null)[] }; result: RenameOutcome[] }
  copy_image_file: { args: { filePath: string }; result: null }
  copy_files: { args: { filePaths: string[] }; result: null }
  get_recently_sent: { args: None; result: string[] }
  import_clipboard: { args: { folderPath: string }; result: ImportOutcome }
  import_dropped: { args: { folderPath: string }; result: ImportOutcome }
  start_file_drag: { args: { filePath: string }; result: null }
  find_duplicates: { args: { folderPath: string }; result: DuplicatesFound }
  cancel_duplicates: { args: None; result: null }
  minimize_window: { args: None; result: null }
  load_desktop_settings: { args: None; result: DesktopSettings }
  save_desktop_settings: { args: { closeToTray: boolean; startAtLogin: boolean }; result: DesktopSettings }
  get_app_version: { args: None; result: string }
  check_for_updates: { args: None; result: UpdateInfo | null }
  download_update: { args: { downloadUrl: string }; result: null }
  apply_update: { args: None; result: null }
  import_folder: { args: { folderPath: string; sourcePath: string }; result: FolderImportOutcome }
  cancel_import_folder: { args: None; result: null }
  pick_import_folder: { args: None; result: string | null }
  find_sticker_folders: { args: None; result: StickerFolder[] }
  trash_imported: { args: { filePaths: string[]; identities: (string | null)[] }; result: RenameOutcome[] }
  picture_words: { args: { folderPath: string }; result: PictureWords }
  stop_reading_words: { args: None; result: Record<string, never> }
  animated_pictures: { args: { filePaths: string[] }; result: string[] }
  show_in_folder: { args: { filePath: string }; result: null }
  get_send_counts: { args: None; result: Record<string, number> }
  get_picture_times: { args: { folderPath: string }; result: { names: string; times: number[] } }
  load_sort_order: { args: None; result: string | null }
  save_sort_order: { args: { order: SortOrder }; result: null }
}

export type CommandName = keyof Commands
export type ArgsOf<N extends CommandName> = Commands[N]['args']
export type ResultOf<N extends CommandName> = Commands[N]['result']

/**
 * Turns one command into its result: `post` sends one message and resolves with the reply text,
 * or rejects with an error text (a string); a reply that does not decode throws an Error.
 */
export type Decoder<T> = (post: (message: string) => Promise<string>, name: string, args: object) => Promise<T>

/** The reply is the result's JSON text. */
export async function jsonReply<T>(post: (message: string) => Promise<string>, name: string, args: object): Promise<T> {
  return JSON.parse(await post(JSON.stringify({ cmd: name, args }))) as T
}

// Commands whose reply is not one JSON text. The scan's comes as a listing, in parts.
const decoders: { [N in CommandName]?: Decoder<ResultOf<N>> } = {
  scan_folder: (post, _name, args) => scanInParts(post, args as Record<string, unknown>),
}

/** How the reply of `name` is decoded. */
export function decoderOf<N extends CommandName>(name: N): Decoder<ResultOf<N>> {
  return (decoders[name] as Decoder<ResultOf<N>> | undefined) ?? jsonReply
}

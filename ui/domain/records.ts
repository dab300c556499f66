// The records the backend's commands and events deliver, exactly as their JSON has them.

/** One picture of the chosen folder, exactly as scan_folder delivers it. */
export interface MemeFile {
  name: string
  path: string
  is_tagged: boolean
  tags: string[]
}

/** A published release, as check_for_updates answers it. */
export interface UpdateInfo {
  version: string
  download_url: string
  changelog: string
  size: number
}

/** What download_update reports while it runs; total is null when the server does not say. */
export interface DownloadProgress {
  received: number
  total: number | null
}

/**
 * What the host sends (event "folder_changed") when other programs changed the watched folder:
 * the renames (each "from" taken out first, then put under its record), the paths gone, the
 * pictures come, each name once; or, when the host lost track, that the folder is to be read again.
 */
export type FolderChange =
  | { folder: string; rescan: true }
  | {
      folder: string
      renamed: { from: string; to: MemeFile }[]
      removed: string[]
      added: MemeFile[]
      // pictures held (after the renames) whose content was written since: loaded again
      changed?: string[]
    }

/** One picture of a group of duplicates, as find_duplicates delivers it; 0 x 0 when unknown. */
export interface DuplicatePicture {
  path: string
  name: string
  size: number
  width: number
  height: number
  tags: string[]
  /** which file the name leads to (device and inode, or volume and file index), links followed */
  identity: string
  /** the folder's other names of that file (links to it, hard links of it), not pictures of their own */
  other_names: string[]
}

/** Pictures with the same bytes ("identical") or that look the same ("similar"), by name. */
export interface DuplicateGroup {
  kind: 'identical' | 'similar'
  pictures: DuplicatePicture[]
}

/** What find_duplicates answers: the groups, how many pictures it went through and skipped. */
export interface DuplicatesFound {
  groups: DuplicateGroup[]
  pictures: number
  skipped: number
}

/** What find_duplicates reports while it runs: its phase, and how far it got in it. */
export interface DuplicatesProgress {
  phase: 'list' | 'bytes' | 'looks' | 'check' | 'compare'
  done: number
  total: number
}

/** The answer of import_clipboard and import_dropped. */
export interface ImportOutcome {
  added: string[]
  existing: string[]
  refused: string[]
  /** the clipboard's text, when it held nothing else */
  text: string | null
}

/**
 * What rename_batch, restore_names and restore_trashed answer for each picture: where it is now
 * and the identity of the file there, or why it stayed.
 */
export type RenameOutcome = { path: string; identity?: string | null } | { error: string }

/** What import_folder answers: the copies it added (with the identity of each file made), and counts. */
export interface FolderImportOutcome {
  added: string[]
  identities: string[]
  /** pictures whose bytes the folder held before */
  existing: number
  /** pictures whose bytes came earlier in the same import: copied once */
  repeated: number
  refused: string[]
  /** files of other kinds, left out unread */
  skipped: number
  /** the walk met its limits of depth or count */
  truncated: boolean
  /** a stop ended it: what was added stays */
  stopped: boolean
}

/** The event import_folder sends while it runs: files found ("list"), then copied ("copy"). */
export interface FolderImportProgress {
  phase: 'list' | 'copy'
  done: number
  total: number
}

/** A folder where a chat program keeps its user's saved stickers, found on this machine. */
export interface StickerFolder {
  name: string
  path: string
}

/** The words read in one picture (never empty), as picture_words and its events deliver them. */
export interface PictureReading {
  filePath: string
  text: string
}

/** What picture_words answers: the readings known now, and how many pictures are read of how many. */
export interface PictureWords {
  readings: PictureReading[]
  done: number
  total: number
}

/**
 * What the host sends (event "picture_words_read") while it reads the folder's pictures: the
 * readings of a few, a few times a second; the last has done == total, or stopped.
 */
export interface PictureWordsRead extends PictureWords {
  folder: string
  stopped?: boolean
}

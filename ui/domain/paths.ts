/** Final component of a path after its last slash or backslash; the fallback when that is empty. */
export function fileNameOf(path: string, fallback: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1)
  return name === '' ? fallback : name
}

/** The folder a path is in, without the separator before the name. */
export function folderOf(path: string): string {
  return path.slice(0, Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')))
}

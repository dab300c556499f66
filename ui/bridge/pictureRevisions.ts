import { reactive } from 'vue'

// The content under each path that changed while the page showed it, by path: the picture's
// addresses carry the number, so the web view loads a picture written since again instead of
// keeping the image it has. The numbers come from one counter, so an address never repeats for
// a path, whatever stood under it before. Kept beside the records, not in them.
const revisions = reactive(new Map<string, number>())
let last = 0

/** The revision the addresses of the picture at `path` carry; 0 while it never changed. */
export function pictureRevision(path: string): number {
  return revisions.get(path) ?? 0
}

/** What stands under `path` may be other content than the web view has loaded. */
export function bumpPictureRevision(path: string): void {
  revisions.set(path, ++last)
}

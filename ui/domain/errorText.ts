/**
 * The text of a failure: a command rejects with the error text it answered (a string); anything
 * else thrown on the way is said by its message.
 */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  return String(error)
}

// Serves one file at /file from 127.0.0.1 on a free port and prints the port.
import { createReadStream, statSync } from 'node:fs'
import { createServer } from 'node:http'

const file = process.argv[2]
const size = statSync(file).size
const server = createServer((req, res) => {
  res.writeHead(200, { 'content-length': size, 'content-type': 'application/octet-stream' })
  createReadStream(file, { highWaterMark: 256 << 10 }).pipe(res)
})
server.listen(0, '127.0.0.1', () => console.log(server.address().port))

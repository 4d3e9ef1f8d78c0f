// The file of tools/bench/download: SIZE bytes (default 1 GiB) of a
// repeated 1 MiB pattern, streamed without being held, from a loopback
// HTTP server. Prints its port, then serves until killed.
const http = require('http');

const size = Number(process.env.BENCH_SIZE || 1024 * 1024 * 1024);
const block = Buffer.alloc(1024 * 1024);
for (let i = 0; i < block.length; i++) block[i] = (i * 31 + 7) & 0xff;

const server = http.createServer((req, res) => {
  res.writeHead(200, { 'Content-Type': 'application/octet-stream',
    'Content-Length': size, 'Accept-Ranges': 'bytes' });
  let sent = 0;
  const pump = () => {
    while (sent < size) {
      const chunk = sent + block.length <= size ? block : block.subarray(0, size - sent);
      sent += chunk.length;
      if (!res.write(chunk)) { res.once('drain', pump); return; }
    }
    res.end();
  };
  pump();
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

'use strict';

// Compression streams of a page and of a worker, checked against Node's
// zlib both ways, and a compressed download read through a response's
// body stream.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

const formats = [
  ['gzip', zlib.gzipSync, zlib.gunzipSync],
  ['deflate', zlib.deflateSync, zlib.inflateSync],
  ['deflate-raw', zlib.deflateRawSync, zlib.inflateRawSync],
];

// Text with repeats and some noise, long enough for several chunks.
const text = Array.from({ length: 4000 }, (_, i) => `line ${i} ${(i * 2654435761) % 9973}\n`).join('');

async function pageAndNode(win) {
  const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  for (const [format, compress, decompress] of formats) {
    // The page compresses, Node decompresses.
    const made = await js(`(async () => hex(await bytes(source(new TextEncoder().encode(${JSON.stringify(text)}), 1000)
      .pipeThrough(new CompressionStream('${format}')))))()`);
    assert.strictEqual(decompress(Buffer.from(made, 'hex')).toString(), text, format);
    assert.ok(made.length / 2 < text.length / 2, `${format} compresses`);
    // Node compresses, the page decompresses, in chunks of odd sizes.
    const sent = compress(Buffer.from(text)).toString('hex');
    const opened = await js(`(async () => new TextDecoder().decode(await bytes(source(unhex('${sent}'), 333)
      .pipeThrough(new DecompressionStream('${format}')))))()`);
    assert.strictEqual(opened, text, format);
  }
  // A blob's stream, as pages compress files before they upload them.
  const fromBlob = await js(`(async () => hex(await bytes(new Blob([${JSON.stringify(text)}]).stream()
    .pipeThrough(new CompressionStream('gzip')))))()`);
  assert.strictEqual(zlib.gunzipSync(Buffer.from(fromBlob, 'hex')).toString(), text);
  // Bad data of each kind fails the page's stream with a TypeError, never
  // more than that.
  const gz = zlib.gzipSync(Buffer.from('payload'));
  const cases = [
    [Buffer.from('not compressed at all'), 'TypeError: The compressed data is not valid'],
    [gz.subarray(0, gz.length - 4), 'TypeError: The compressed data ended too early'],
    [Buffer.concat([gz, Buffer.from('tail')]), 'TypeError: Junk found after the end of the compressed data'],
    [Buffer.concat([gz, gz]), 'TypeError: Junk found after the end of the compressed data'],
  ];
  for (const [data, expected] of cases) {
    const seen = await js(`bytes(source(unhex('${data.toString('hex')}'), 5)
      .pipeThrough(new DecompressionStream('gzip'))).then(() => 'ok', (e) => e.name + ': ' + e.message)`);
    assert.strictEqual(seen, expected, data.toString('hex'));
  }
}

async function worker(win) {
  const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  for (const [format, , decompress] of formats) {
    const answer = await js(`new Promise((resolve) => {
      const w = new Worker('worker.js');
      w.onmessage = (e) => { resolve(e.data); w.terminate(); };
      w.postMessage(['${format}', ${JSON.stringify(text.slice(0, 5000))}]);
    })`);
    assert.ok(!answer.error, answer.error);
    assert.strictEqual(decompress(Buffer.from(answer.bytes)).toString(), text.slice(0, 5000), format);
  }
}

// A response body streamed through a decompression stream, as pages read
// compressed files they fetch.
async function download() {
  const packed = zlib.gzipSync(Buffer.from(text));
  const server = http.createServer((request, response) => {
    if (request.url === '/data.gz') {
      response.setHeader('Content-Type', 'application/octet-stream');
      response.setHeader('Access-Control-Allow-Origin', '*');
      response.end(packed);
      return;
    }
    response.setHeader('Content-Type', 'text/html');
    response.end('<!DOCTYPE html><title>fetch</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadURL(`${base}/`), 'page loaded');
  const got = await win.webContents.mainFrame.executeJavaScript(`(async () => {
    const response = await fetch('/data.gz');
    const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
    const reader = stream.getReader();
    let text = '';
    const decoder = new TextDecoder();
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      text += decoder.decode(value, { stream: true });
    }
    return [response.bodyUsed, text];
  })()`);
  assert.deepStrictEqual(got, [true, text]);
  win.destroy();
  server.close();
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page.html loaded');
  await pageAndNode(win);
  await worker(win);
  win.destroy();
  await download();
});

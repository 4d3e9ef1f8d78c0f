// Readable, writable and transform streams and the compression streams,
// through the bindings of a page.

#include <string>

#include "blink/renderer/core/test_support/async_cases.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Runs each case as the body of an async function in a page, since the scripts use await and a
// top-level return, and compares what it yields with the second string of the case. A script that
// throws or returns a rejected promise yields "error:", the error's name and its message, so
// error(new RangeError('bad')) is expected as "error:RangeError:bad". The message texts are thus
// pinned exactly, and rewording one in the engine breaks the case that names it.
class StreamsTest : public AsyncCasesTest {
 protected:
  // The order matters: the base class is set up first, then the page is loaded, and last the
  // helpers are put on that page's window. Loading a page after the helpers would leave the cases
  // with a window that lacks them. gtest makes a new fixture for each TEST_F, so this runs once
  // per test.
  void SetUp() override {
    AsyncCasesTest::SetUp();
    // How the helpers work: collect() takes a reader and never releases it, so the stream stays
    // locked afterwards. bytes() goes over the parts twice, first to add up the size, then with n
    // reset as the write offset: parts of 2 and 3 bytes give a 5-byte array filled at 0 and 2.
    // through() does not await its write or close, because they may stay pending until the
    // readable side is read. It swallows their rejections so that a failure reaches the case once,
    // through the readable side.
    Load("<!DOCTYPE html><html><body></body></html>");
    // Helpers of the cases: all chunks of a stream, bytes as hex.
    Run("window.collect = async (s) => { const out = []; const r = s.getReader();"
        "  for (;;) { const { value, done } = await r.read(); if (done) return out; out.push(value); } };"
        "window.bytes = async (s) => { const parts = await collect(s); let n = 0;"
        "  for (const p of parts) n += p.byteLength; const all = new Uint8Array(n); n = 0;"
        "  for (const p of parts) { all.set(p, n); n += p.byteLength; } return all; };"
        "window.hex = (b) => [...b].map((x) => x.toString(16).padStart(2, '0')).join('');"
        "window.unhex = (h) => new Uint8Array(h.match(/../g).map((x) => parseInt(x, 16)));"
        "window.through = (data, t) => { const w = t.writable.getWriter();"
        "  w.write(data).catch(() => {}); w.close().catch(() => {}); return bytes(t.readable); };");
  }
};

// Covers streams of arbitrary chunks: enqueueing, pulling, errors, locking, cancelling, tee,
// from() and async iteration, then the streams that the engine makes itself for response bodies
// and blobs. The cases look at what a reader receives and at what the source is told, such as the
// reason handed to its cancel().
TEST_F(StreamsTest, ReadableStreams) {
  // The pull case in numbers: with a high-water mark of 2 the first pull sees a desiredSize of 2,
  // its chunk lowers that to 1 for the second pull, and then the queue is full. The timeout of 0
  // lets those pulls happen before anything is read, hence "2,1". Iterating makes room for the
  // third pull, which enqueues 2 and closes. The big blob has 150000 + 3 bytes, which is 65536 +
  // 65536 + 18931, and its last byte is the 'z' of the second part, 122.
  const Case cases[] = {
      // Chunks enqueued at start, then the end.
      {"const s = new ReadableStream({ start(c) { c.enqueue('a'); c.enqueue('b'); c.close(); } });"
       "return (await collect(s)).join();",
       "a,b"},
      // Pulls come on demand, as many as the high-water mark asks.
      {"let n = 0; const pulls = []; const s = new ReadableStream({ pull(c) { pulls.push(c.desiredSize);"
       "  c.enqueue(n++); if (n === 3) c.close(); } }, { highWaterMark: 2 });"
       "await new Promise((r) => setTimeout(r, 0)); const before = pulls.join();"
       "const got = []; for await (const x of s) got.push(x); return before + '|' + got.join();",
       "2,1|0,1,2"},
      {"const s = new ReadableStream({ start(c) { c.error(new RangeError('bad')); } });"
       "return s.getReader().read();",
       "error:RangeError:bad"},
      {"const s = new ReadableStream(); s.getReader(); return s.getReader();",
       "error:TypeError:Failed to execute 'getReader' on 'ReadableStream': ReadableStreamDefaultReader constructor can only accept readable streams that are not yet locked to a reader"},
      {"let why; const s = new ReadableStream({ cancel(r) { why = r; } });"
       "await s.cancel('enough'); return why + ' ' + (await s.getReader().read()).done;",
       "enough true"},
      {"const s = new ReadableStream(); const r = s.getReader(); const p = r.read();"
       "r.releaseLock(); return p;",
       "error:TypeError:The reader has been released"},
      {"const [a, b] = new ReadableStream({ start(c) { c.enqueue(1); c.enqueue(2); c.close(); } }).tee();"
       "return (await collect(a)).join() + '|' + (await collect(b)).join();",
       "1,2|1,2"},
      {"const s = ReadableStream.from(['x', Promise.resolve('y')]); return (await collect(s)).join();",
       "x,y"},
      // Breaking out of iteration cancels the stream.
      {"let why = 'none'; const s = new ReadableStream({ pull(c) { c.enqueue(1); }, cancel(r) { why = 'cancelled'; } });"
       "for await (const x of s) break; return why + ' ' + s.locked;",
       "cancelled false"},
      {"return new ReadableStream({ type: 'other' });",
       "error:TypeError:'other' is not a valid stream type"},
      {"return new ReadableStream({}, { highWaterMark: -1 });", "error:RangeError:Invalid highWaterMark"},
      {"return ReadableStream.prototype.getReader.call({});", "error:TypeError:Illegal invocation"},
      // A response's body reads as one of these streams.
      {"const body = new Response('hello body').body;"
       "const text = new TextDecoder().decode(await bytes(body));"
       "return [body instanceof ReadableStream, body === new Response('x').body, text].join();",
       "true,false,hello body"},
      {"const r = new Response('once'); const b = r.body; return b === r.body && r.bodyUsed === false;",
       "true"},
      // A blob's bytes as a stream, in pieces of at most 64 KiB.
      {"const big = new Uint8Array(150000).fill(7); const parts = await collect(new Blob([big, 'xyz']).stream());"
       "return [parts.map((p) => p.length).join('+'), parts[2][parts[2].length - 1]].join(' ');",
       "65536+65536+18931 122"},
      {"const s = new Blob([]).stream(); return (await collect(s)).length + ' ' + (s instanceof ReadableStream);",
       "0 true"},
  };
  // The cases of this table do not build on each other: the streams and variables of a script are
  // local to it, and what they share is the helpers on window. A case can be added or moved
  // without touching its neighbours.
  RunAsyncCases(cases);
}

// Byte streams: chunks taken from their enqueuers, BYOB readers filling
// the reader's own buffers through the source's byobRequest, and the
// engine's own byte sources (bodies, blobs).
TEST_F(StreamsTest, ByteStreams) {
  // The BYOB case in numbers: chunks of 2 and 3 bytes are queued, so a 4-byte read takes 01 02 and
  // 03 04, the next read gets the remaining 05, and the one after that is done with an empty view.
  // In the Uint16Array case five bytes hold two whole elements, 1 and 2 on a little-endian
  // machine, and 03 is left for a byte read. With autoAllocateChunkSize 16 the chunk is a 3-byte
  // view on a 16-byte buffer. The fourth byte of 'abcdef' is 'd', 100.
  const Case cases[] = {
      // A default reader gets the enqueued bytes; the enqueuer's buffer
      // is taken.
      {"let chunk; const s = new ReadableStream({ type: 'bytes', start(c) { chunk = new Uint8Array([1, 2, 3]);"
       "  c.enqueue(chunk); c.close(); } });"
       "const parts = await collect(s); return [parts.length, hex(parts[0]), chunk.byteLength, parts[0] instanceof Uint8Array].join();",
       "1,010203,0,true"},
      // Queued bytes fill a BYOB read across chunks, in the reader's own
      // buffer (moved, so its old view is detached), leaving the rest queued.
      {"const s = new ReadableStream({ type: 'bytes', start(c) { c.enqueue(new Uint8Array([1, 2]));"
       "  c.enqueue(new Uint8Array([3, 4, 5])); c.close(); } });"
       "const r = s.getReader({ mode: 'byob' }); const mine = new Uint8Array(4);"
       "const a = await r.read(mine); const b = await r.read(new Uint8Array(4)); const c = await r.read(new Uint8Array(4));"
       "return [hex(a.value), a.done, mine.byteLength, a.value.buffer.byteLength, hex(b.value), b.done, c.value.byteLength, c.done,"
       "  r instanceof ReadableStreamBYOBReader].join();",
       "01020304,false,0,4,05,false,0,true,true"},
      // The source writes into the read's view through byobRequest.
      {"const seen = []; const s = new ReadableStream({ type: 'bytes', pull(c) { const req = c.byobRequest;"
       "  seen.push(req.view.byteLength); req.view[0] = 9; req.view[1] = 8; req.respond(2); } });"
       "const r = s.getReader({ mode: 'byob' }); const got = await r.read(new Uint8Array(8));"
       "return [hex(got.value), got.value.byteOffset, seen.join()].join();",
       "0908,0,8"},
      // Typed views of more than one byte get whole elements only; the
      // odd byte waits for the next read.
      {"const s = new ReadableStream({ type: 'bytes', start(c) { c.enqueue(new Uint8Array([1, 0, 2, 0, 3])); c.close(); } });"
       "const r = s.getReader({ mode: 'byob' }); const a = await r.read(new Uint16Array(4));"
       "const b = await r.read(new Uint8Array(4));"
       "return [a.value.constructor.name, [...a.value].join('+'), hex(b.value)].join();",
       "Uint16Array,1+2,03"},
      // A source that closes with a BYOB read waiting answers it with respond(0).
      {"let ctrl; const s = new ReadableStream({ type: 'bytes', start(c) { ctrl = c; } });"
       "const r = s.getReader({ mode: 'byob' }); const p = r.read(new Uint8Array(3));"
       "await new Promise((ok) => setTimeout(ok, 0)); ctrl.close(); ctrl.byobRequest.respond(0); const got = await p;"
       "return [got.done, got.value.byteLength, got.value.buffer.byteLength].join();",
       "true,0,3"},
      {"let ctrl; const s = new ReadableStream({ type: 'bytes', start(c) { ctrl = c; } });"
       "const r = s.getReader({ mode: 'byob' }); r.read(new Uint8Array(3)); await new Promise((ok) => setTimeout(ok, 0));"
       "try { ctrl.byobRequest.respond(4); } catch (e) { return e.name; }",
       "RangeError"},
      // Auto-allocated buffers let a default reader's read go through byobRequest.
      {"const s = new ReadableStream({ type: 'bytes', autoAllocateChunkSize: 16, pull(c) {"
       "  const v = c.byobRequest.view; v.set([7, 7, 7]); c.byobRequest.respond(3); c.close(); } });"
       "const r = s.getReader(); const a = await r.read(); const b = await r.read();"
       "return [hex(a.value), a.value.buffer.byteLength, b.done].join();",
       "070707,16,true"},
      {"const r = new ReadableStream().getReader({ mode: 'byob' });",
       "error:TypeError:Failed to execute 'getReader' on 'ReadableStream': Cannot use a BYOB reader with a non-byte stream"},
      {"const s = new ReadableStream({ type: 'bytes', start(c) { c.enqueue(new Uint8Array(0)); } }); return 'made';",
       "error:TypeError:The chunk is empty"},
      {"return new ReadableStream({ type: 'bytes' }, { size() { return 1; } });",
       "error:RangeError:The strategy for a byte stream cannot have a size function"},
      {"const r = new ReadableStream({ type: 'bytes' }).getReader({ mode: 'byob' }); return await r.read(new Uint8Array(0));",
       "error:TypeError:The view is empty"},
      // Cancelling ends a waiting BYOB read; an error rejects it.
      {"const s = new ReadableStream({ type: 'bytes' }); const r = s.getReader({ mode: 'byob' });"
       "const p = r.read(new Uint8Array(2)); await r.cancel('why'); const got = await p; return [got.done, got.value].join();",
       "true,"},
      {"let ctrl; const s = new ReadableStream({ type: 'bytes', start(c) { ctrl = c; } });"
       "const p = s.getReader({ mode: 'byob' }).read(new Uint8Array(2)); ctrl.error(new RangeError('bad'));"
       "return await p;",
       "error:RangeError:bad"},
      // Tee branches get copies of the bytes.
      {"const s = new ReadableStream({ type: 'bytes', start(c) { c.enqueue(new Uint8Array([5, 6])); c.close(); } });"
       "const [a, b] = s.tee(); const pa = await collect(a); pa[0][0] = 0; const pb = await collect(b);"
       "return hex(pb[0]);",
       "0506"},
      // Bodies and blobs are byte streams: a BYOB reader reads them into
      // its own buffer.
      {"const r = new Response('hello').body.getReader({ mode: 'byob' });"
       "const a = await r.read(new Uint8Array(3)); const b = await r.read(new Uint8Array(8)); const c = await r.read(new Uint8Array(8));"
       "const d = new TextDecoder(); return [d.decode(a.value), d.decode(b.value), c.done].join();",
       "hel,lo,true"},
      {"const r = new Blob(['abcdef']).stream().getReader({ mode: 'byob' });"
       "const a = await r.read(new DataView(new ArrayBuffer(4))); return [a.value.constructor.name, a.value.byteLength,"
       "  a.value.getUint8(3)].join();",
       "DataView,4,100"},
  };
  // Where a case grabs the controller in start() and waits for a timeout, it does so to let the
  // stream finish starting and the read become pending before it touches byobRequest. The request
  // describes the read that is waiting: for a 3-byte view respond(4) is a RangeError, while
  // respond(0) is the right answer once the controller has been closed, and hands the 3-byte
  // buffer back under an empty view.
  RunAsyncCases(cases);
}

// Covers writers first and then pipeTo(), which joins a readable and a writable stream. For pipes
// the point is how an end travels: a close, an error on either side or an abort signal has to
// reach the other side as well as the promise that pipeTo() returned.
TEST_F(StreamsTest, WritableStreamsAndPipes) {
  // The backpressure case in numbers: the sink's write() returns a promise that nobody resolves,
  // so both chunks stay counted, and a mark of 2 reads 2, 1, 0. With byte lengths, 16 less a
  // pending chunk of 10 leaves 6. Aborting with 'stop' calls the sink's abort() with that reason
  // and makes later writes reject with it, hence "stop stop". In the pipes with pull(c) {
  // c.enqueue(1); } the source never closes by itself, so the pipe ends only because the
  // destination fails or the signal aborts.
  const Case cases[] = {
      {"const got = []; const w = new WritableStream({ write(c) { got.push(c); } });"
       "const wr = w.getWriter(); await wr.write('a'); await wr.write('b'); await wr.close();"
       "return got.join() + ' ' + w.locked;",
       "a,b true"},
      // Backpressure: the writer's desired size falls with queued writes.
      {"let release; const w = new WritableStream({ write() { return new Promise((r) => { release = r; }); } },"
       "  new CountQueuingStrategy({ highWaterMark: 2 }));"
       "const wr = w.getWriter(); const sizes = [wr.desiredSize]; wr.write(1); sizes.push(wr.desiredSize);"
       "wr.write(2); sizes.push(wr.desiredSize); return sizes.join();",
       "2,1,0"},
      {"let why; const w = new WritableStream({ abort(r) { why = r; } }); const wr = w.getWriter();"
       "await wr.abort('stop'); const e = await wr.write('x').catch((e) => e); return why + ' ' + e;",
       "stop stop"},
      {"const w = new WritableStream({ write() { throw new Error('sink broke'); } }); const wr = w.getWriter();"
       "await wr.write('x').catch(() => {}); return wr.closed;",
       "error:Error:sink broke"},
      {"const w = new WritableStream(); const wr = w.getWriter(); await wr.close(); return wr.write('late');",
       "error:TypeError:The stream is closing or closed"},
      {"const sizes = []; const w = new WritableStream({ write(c) { sizes.push(c.length); } },"
       "  new ByteLengthQueuingStrategy({ highWaterMark: 16 })); const wr = w.getWriter();"
       "wr.write(new Uint8Array(10)); return wr.desiredSize;",
       "6"},
      {"const got = []; await new ReadableStream({ start(c) { c.enqueue(1); c.enqueue(2); c.close(); } })"
       "  .pipeTo(new WritableStream({ write(c) { got.push(c); } })); return got.join();",
       "1,2"},
      // An error of the source aborts the destination.
      {"let why; const p = new ReadableStream({ start(c) { c.error('src'); } })"
       "  .pipeTo(new WritableStream({ abort(r) { why = r; } })); const e = await p.catch((e) => e);"
       "return e + ' ' + why;",
       "src src"},
      // An error of the destination cancels the source.
      {"let why; const p = new ReadableStream({ pull(c) { c.enqueue(1); }, cancel(r) { why = r.message; } })"
       "  .pipeTo(new WritableStream({ write() { throw new Error('dst'); } }));"
       "return (await p.catch((e) => e.message)) + ' ' + why;",
       "dst dst"},
      {"const ac = new AbortController(); let why;"
       "const p = new ReadableStream({ pull(c) { c.enqueue(1); }, cancel(r) { why = r.name; } })"
       "  .pipeTo(new WritableStream(), { signal: ac.signal }); ac.abort();"
       "return (await p.catch((e) => e.name)) + ' ' + why;",
       "AbortError AbortError"},
      {"const closed = []; const src = new ReadableStream({ start(c) { c.close(); } });"
       "await src.pipeTo(new WritableStream({ close() { closed.push('c'); } }), { preventClose: true });"
       "return closed.length;",
       "0"},
      {"const s = new ReadableStream(); s.getReader(); return s.pipeTo(new WritableStream());",
       "error:TypeError:Cannot pipe a locked stream"},
  };
  // Closing a writer does not release it, which is why the first case still reports the stream as
  // locked. A locked source makes pipeTo() return a rejected promise, and returning that promise
  // from the script gives the expected error text.
  RunAsyncCases(cases);
}

// Covers the pair of streams that a transform ties together: what is written to one side comes out
// of the other, and an error, a termination or a cancel on one side has to show on the other.
// Where a write is bound to fail, its rejection is caught, so that the case reports what the
// opposite side sees.
TEST_F(StreamsTest, TransformStreams) {
  // The last case in numbers: by default the writable side has a high-water mark of 1 and the
  // readable side of 0. The writer starts at 1, writing 'a' takes it to 0, and it stays there
  // after the timeout because nobody has asked for a chunk. The read lets 'a' through, and the
  // next timeout gives the write time to finish, which brings the size back to 1. In the case with
  // two transforms, 'x' passes both unchanged, and 'end' comes from flush() when the input closes.
  const Case cases[] = {
      {"const t = new TransformStream({ transform(c, ctl) { ctl.enqueue(c.toUpperCase()); ctl.enqueue('.'); } });"
       "const out = new ReadableStream({ start(c) { c.enqueue('a'); c.enqueue('b'); c.close(); } }).pipeThrough(t);"
       "return (await collect(out)).join('');",
       "A.B."},
      // No transformer: chunks pass as they are; flush adds at the end.
      {"const t1 = new TransformStream(); const t2 = new TransformStream({ flush(c) { c.enqueue('end'); } });"
       "const out = new ReadableStream({ start(c) { c.enqueue('x'); c.close(); } }).pipeThrough(t1).pipeThrough(t2);"
       "return (await collect(out)).join();",
       "x,end"},
      {"const t = new TransformStream({ transform() { throw new TypeError('no'); } });"
       "const w = t.writable.getWriter(); w.write('x').catch(() => {});"
       "return t.readable.getReader().read();",
       "error:TypeError:no"},
      {"const t = new TransformStream({ start(c) { c.enqueue('only'); c.terminate(); } });"
       "const chunks = await collect(t.readable); const e = await t.writable.getWriter().write('x').catch((e) => e.message);"
       "return chunks.join() + ' ' + e;",
       "only The transform stream has been terminated"},
      // Cancelling the readable side errors the writable side.
      {"const t = new TransformStream(); await t.readable.cancel('gone');"
       "return t.writable.getWriter().closed.catch((e) => 'closed: ' + e);",
       "closed: gone"},
      // The readable side's backpressure holds writes back.
      {"const t = new TransformStream(); const w = t.writable.getWriter(); const r = t.readable.getReader();"
       "const sizes = [w.desiredSize]; w.write('a'); await new Promise((r) => setTimeout(r, 0));"
       "sizes.push(w.desiredSize); await r.read(); await new Promise((r) => setTimeout(r, 0));"
       "sizes.push(w.desiredSize); return sizes.join();",
       "1,0,1"},
  };
  RunAsyncCases(cases);
}

// Covers both directions of the three formats, first against fixed bytes and then against each
// other. The fixed bytes matter because a round trip alone would also pass if both sides shared
// the same mistake. The rest is about bad input and the errors it gives on the readable side.
TEST_F(StreamsTest, CompressionStreams) {
  // The deflate and deflate-raw outputs belong together: 789c is the zlib header, cb48cdc9c90700
  // is the same body as in the raw case, and 062c0215 is the checksum. The round trip splits
  // 300000 bytes into 74 chunks, 73 of 4096 and one of 992. Its pattern repeats every 251 bytes
  // and so compresses well, which makes the decompressor turn little input into much output. The
  // chunks are views on the one buffer of big, which is compared afterwards, so the streams must
  // leave their input buffers intact.
  const Case cases[] = {
      // Known outputs of zlib: the header bytes of each format, and a
      // deflate stream made by another zlib decoded here.
      {"const g = await through(new TextEncoder().encode('hello'), new CompressionStream('gzip'));"
       "return hex(g.subarray(0, 3));",
       "1f8b08"},
      {"const d = await through(new TextEncoder().encode('hello'), new CompressionStream('deflate'));"
       "return hex(d);",
       "789ccb48cdc9c90700062c0215"},
      {"const d = await through(new TextEncoder().encode('hello'), new CompressionStream('deflate-raw'));"
       "return hex(d);",
       "cb48cdc9c90700"},
      {"const d = await through(unhex('789ccb48cdc9c90700062c0215'), new DecompressionStream('deflate'));"
       "return new TextDecoder().decode(d);",
       "hello"},
      // Round trips of each format, with many chunks of input and output
      // larger than one piece of the codec.
      {"const big = new Uint8Array(300000); for (let i = 0; i < big.length; i++) big[i] = (i * 7919) % 251;"
       "const results = [];"
       "for (const f of ['gzip', 'deflate', 'deflate-raw']) {"
       "  const src = new ReadableStream({ start(c) { for (let i = 0; i < big.length; i += 4096)"
       "    c.enqueue(big.subarray(i, i + 4096)); c.close(); } });"
       "  const parts = await collect(src.pipeThrough(new CompressionStream(f)).pipeThrough(new DecompressionStream(f)));"
       "  let n = 0, same = true; for (const p of parts) { for (let i = 0; i < p.length; i++) if (p[i] !== big[n + i]) same = false; n += p.length; }"
       "  results.push(f + ':' + (n === big.length && same)); }"
       "return results.join();",
       "gzip:true,deflate:true,deflate-raw:true"},
      // Chunks may be ArrayBuffers or any view.
      {"const d = await through(new TextEncoder().encode('hi').buffer, new CompressionStream('gzip'));"
       "return new TextDecoder().decode(await through(new DataView(d.buffer), new DecompressionStream('gzip')));",
       "hi"},
      {"return new CompressionStream('brotli');",
       "error:TypeError:Failed to construct 'CompressionStream': Unsupported compression format: 'brotli'"},
      {"return new DecompressionStream();",
       "error:TypeError:Failed to construct 'DecompressionStream': 1 argument required, but only 0 present."},
      {"return through('text', new CompressionStream('gzip'));",
       "error:TypeError:The chunk is not an ArrayBuffer or ArrayBufferView"},
      {"return through(unhex('0011223344556677'), new DecompressionStream('gzip'));",
       "error:TypeError:The compressed data is not valid"},
      // A stream cut short, and bytes after the end.
      {"return through(unhex('789ccb48cdc9c907'), new DecompressionStream('deflate'));",
       "error:TypeError:The compressed data ended too early"},
      {"return through(unhex('789ccb48cdc9c90700062c0215ff'), new DecompressionStream('deflate'));",
       "error:TypeError:Junk found after the end of the compressed data"},
      {"const c = new CompressionStream('gzip');"
       "return [c.readable instanceof ReadableStream, c.writable instanceof WritableStream, String(c)].join();",
       "true,true,[object CompressionStream]"},
  };
  // The two damaged inputs are cut from the good one: 789ccb48cdc9c907 stops inside the deflate
  // body, and the other is the whole stream with one more byte, ff. The first can be noticed only
  // when the writable side closes, because until then more bytes could still follow.
  RunAsyncCases(cases);
}

// Characters split between chunks come out whole, both ways.
TEST_F(StreamsTest, TextStreams) {
  const Case cases[] = {
      {"const out = await collect(new ReadableStream({ start(c) { c.enqueue('h\\u00e9'); c.enqueue('\\ud83d');"
       "  c.enqueue('\\ude00!'); c.close(); } }).pipeThrough(new TextEncoderStream()));"
       "return out.map((b) => hex(b)).join(' ');",
       "68c3a9 f09f988021"},
      {"const t = new TextEncoderStream(); const w = t.writable.getWriter(); w.write('a\\ud83d'); w.close();"
       "return (await collect(t.readable)).map((b) => hex(b)).join(' ') + ' ' + t.encoding;",
       "61 efbfbd utf-8"},
      {"const bytes = unhex('68c3a9f09f988021'); const parts = [bytes.subarray(0, 2), bytes.subarray(2, 5), bytes.subarray(5)];"
       "const out = await collect(new ReadableStream({ start(c) { for (const p of parts) c.enqueue(p); c.close(); } })"
       "  .pipeThrough(new TextDecoderStream()));"
       "return out.join('|');",
       "h|é|😀!"},
      {"const t = new TextDecoderStream('utf-8', { fatal: true });"
       "const w = t.writable.getWriter(); w.write(unhex('68ff')).catch(() => {});"
       "return [t.encoding, t.fatal, t.ignoreBOM].join() + ' ' + await collect(t.readable).catch((e) => e.name);",
       "utf-8,true,false TypeError"},
      {"return new TextDecoderStream('nope');",
       "error:RangeError:Failed to construct 'TextDecoder': The encoding label provided ('nope') is invalid."},
  };
  // In the fatal case the byte ff, which can never occur in UTF-8, has to error the readable side
  // instead of turning into a replacement character. The write's own rejection is swallowed there,
  // so the TypeError in the result is the one that collect() met.
  RunAsyncCases(cases);
}

}  // namespace
}  // namespace blink

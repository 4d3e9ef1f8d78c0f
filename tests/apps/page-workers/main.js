'use strict';

// Dedicated workers in a real page: messages with transfer, errors,
// terminate and close, importScripts, module workers, the worker's own
// APIs, and workers that spin or run out of memory without taking the
// page with them.
const assert = require('node:assert');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  const consoleLines = [];
  win.webContents.on('console-message', (event, level, message) => consoleLines.push(message));
  await win.loadFile(path.join(__dirname, 'page.html'));
  const run = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`), code);
  // The first message of a new worker made from `script`, after posting
  // `post` (code) to it.
  const first = (script, post, options = '{}') =>
    `const w = new Worker(${JSON.stringify(script)}, ${options});
     const r = await new Promise((resolve) => {
       w.onmessage = (e) => resolve(e.data);
       w.onerror = (e) => resolve('error ' + (e.message || e.type));
       ${post}
     });
     w.terminate();
     return JSON.stringify(r);`;

  // [what, script in the page, expected result]
  const rows = [
    ['a message goes both ways, with the worker scope of its own',
      first('echo.js', "w.postMessage({ a: [1, 'two'], d: new Date(0) });", "{ name: 'n1' }"),
      JSON.stringify({ got: { a: [1, 'two'], d: '1970-01-01T00:00:00.000Z' }, name: 'n1', file: 'echo.js',
        document: 'undefined', window: 'undefined', selfIsGlobal: true })],
    ['a transferred buffer moves (detached at the sender) and comes back',
      `const w = new Worker('transfer.js');
       const buffer = new Uint8Array([1, 2, 3, 250]).buffer;
       const got = [];
       const done = new Promise((resolve) => { w.onmessage = (e) => { got.push(e.data); if (got.length === 2) resolve(); }; });
       w.postMessage({ buffer }, [buffer]);
       const here = buffer.byteLength;
       await done; w.terminate();
       return [here, got[0].sum, new Uint8Array(got[0].buffer).join(), got[1].detachedHere].join('|');`,
      '0|256|1,2,3,250|0'],
    ['a transferred port is answered on its own channel',
      `const w = new Worker('transfer.js');
       const { port1, port2 } = new MessageChannel();
       const got = [];
       const done = new Promise((resolve) => { port1.onmessage = (e) => { got.push(e.data); if (got.length === 1) port1.postMessage('hi'); else resolve(); }; });
       w.postMessage({ port: port2 }, [port2]);
       await done; w.terminate();
       return got.join('|');`,
      'port ready 1|port got hi'],
    ['a value that cannot be cloned throws at the sender',
      `const w = new Worker('echo.js');
       try { w.postMessage(() => 1); } catch (e) { w.terminate(); return e.name; }`,
      'DataCloneError'],
    ['a port inside the message must be transferred',
      `const w = new Worker('echo.js'); const { port1 } = new MessageChannel();
       try { w.postMessage({ port1 }); } catch (e) { w.terminate(); return e.name; }`,
      'DataCloneError'],
    ['a buffer listed twice is refused and stays with the sender',
      `const w = new Worker('echo.js'); const b = new ArrayBuffer(8);
       try { w.postMessage(b, [b, b]); } catch (e) { w.terminate(); return e.name + ' ' + b.byteLength; }`,
      'DataCloneError 8'],
    ['an uncaught error reaches the Worker object with its place',
      `const w = new Worker('throws.js');
       const e = await new Promise((resolve) => { w.onerror = resolve; w.postMessage('boom'); });
       w.terminate();
       return [e.constructor.name, e.message, e.filename.split('/').pop(), e.lineno, e.colno > 0].join('|');`,
      'ErrorEvent|Uncaught Error: boom|throws.js|2|true'],
    ['an error the worker cancels stays in the worker',
      `const w = new Worker('throws.js'); let pageSaw = 0; w.onerror = () => pageSaw++;
       const m = await new Promise((resolve) => { w.onmessage = (e) => resolve(e.data); w.postMessage('handled'); });
       await new Promise((r) => setTimeout(r, 50)); w.terminate();
       return m + '|' + pageSaw;`,
      'worker saw Uncaught Error: quiet at 2|0'],
    ['a script that cannot be loaded fires a plain error event',
      `const w = new Worker('no-such-worker.js');
       const e = await new Promise((resolve) => { w.onerror = resolve; });
       return e.constructor.name + ' ' + e.type;`,
      'Event error'],
    ['terminate() stops the messages at once',
      `const w = new Worker('ticker.js');
       await new Promise((resolve) => { w.onmessage = (e) => { if (e.data >= 2) resolve(); }; });
       w.terminate(); let after = 0; w.onmessage = () => after++;
       await new Promise((r) => setTimeout(r, 100));
       return after;`,
      0],
    ['close() ends the worker after its current task',
      `const w = new Worker('ticker.js'); const got = [];
       w.onmessage = (e) => { if (typeof e.data === 'string') got.push(e.data); };
       await new Promise((r) => setTimeout(r, 30));
       w.postMessage('close');
       await new Promise((r) => setTimeout(r, 100));
       let ticks = 0; w.onmessage = () => ticks++;
       await new Promise((r) => setTimeout(r, 60));
       return got.join(',') + '|' + ticks;`,
      'closing|0'],
    ['importScripts loads in place, relative to the worker, and throws where it fails',
      first('imports.js', 'w.postMessage(0);'), JSON.stringify('42|1|NetworkError|SyntaxError')],
    ['a module worker has static and dynamic imports and no importScripts',
      first('module.mjs', "w.postMessage('hey');", "{ type: 'module' }"),
      JSON.stringify('42|HEY|dynamic|function|TypeError|module.mjs|later.mjs')],
    ['the worker has timers, microtasks, encoders, URLs, crypto, fetch and its navigator',
      `${first('apis.js', 'w.postMessage(0);')}`,
      null],
    ['a window has the worker constructors but none of the worker scopes',
      'return [typeof Worker, typeof SharedWorker, typeof WorkerGlobalScope, typeof DedicatedWorkerGlobalScope, typeof WorkerNavigator].join()',
      'function,function,undefined,undefined,undefined'],
    ['a worker makes a worker of its own, of its origin only',
      first('nested.js', "w.postMessage('via parent');"),
      JSON.stringify({ fromChild: 'via parent SecurityError', childName: 'child' })],
    ['a worker runs from a blob: URL, classic or module, and a revoked one is refused',
      `const source = "onmessage = (e) => postMessage([e.data * 2, location.protocol, typeof this].join('|'))";
       const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
       const ask = (w) => new Promise((resolve) => {
         w.onmessage = (e) => { w.terminate(); resolve(e.data); };
         w.onerror = (e) => { w.terminate(); resolve('error ' + e.type); };
         w.postMessage(21);
       });
       const classic = await ask(new Worker(url));
       const module = await ask(new Worker(URL.createObjectURL(new Blob(['export {};' + source], { type: 'text/javascript' })), { type: 'module' }));
       URL.revokeObjectURL(url);
       let revoked;
       try { revoked = await ask(new Worker(url)); } catch (e) { revoked = e.name; }
       return [classic, module, revoked].join(',');`,
      '42|blob:|object,42|blob:|undefined,SecurityError'],
    ['a worker of another origin is refused',
      "try { new Worker('https://example.com/w.js'); } catch (e) { return e.name; }", 'SecurityError'],
    ['a URL that does not parse is refused',
      "try { new Worker('http://['); } catch (e) { return e.name; }", 'SyntaxError'],
    ['bad options are refused',
      "try { new Worker('echo.js', { type: 'shared' }); } catch (e) { return e.name; }", 'TypeError'],
  ];
  for (const [what, script, expected] of rows) {
    const got = await run(script);
    if (expected !== null) {
      assert.deepStrictEqual(got, expected, `${what}: ${JSON.stringify(got)}`);
      continue;
    }
    const apis = JSON.parse(got);
    const ua = await run('return navigator.userAgent');
    assert.deepStrictEqual(apis, {
      order: 'microtask,promise,timeout', text: 'h\u00e9', url: 'https://a.example/x?y=1#z', params: '2',
      random: true, floatRandom: 'TypeMismatchError', now: true, ua, lang: 'en-US',
      location: 'file: apis.js true', btoa: 'aGk=hi', clone: '1,2', fetch: '200 basic fixture',
      fetchMissing: 'TypeError', scope: true, missing: 'undefined undefined undefined undefined', interval: 3,
    }, `${what}: ${got}`);
  }
  await run(`const w = new Worker('throws.js');
    await new Promise((resolve) => { w.onmessage = resolve; w.postMessage('reject'); }); w.terminate();`);
  // Uncaught errors and rejections nobody handled are on the console.
  const errors = consoleLines.filter((line) => line.startsWith('Uncaught'));
  assert.deepStrictEqual(errors.filter((line) => !line.includes('quiet')),
    ['Uncaught Error: boom', 'Uncaught (in promise) Error: nobody caught this'], errors.join('\n'));

  // Hostile workers: one that never yields is ended by terminate() while
  // the page goes on; one that eats memory ends itself, the page lives.
  let got = await run(`
    const w = new Worker('spin.js');
    await new Promise((resolve) => { w.onmessage = resolve; });
    await new Promise((r) => setTimeout(r, 50));
    const t0 = Date.now(); w.terminate();
    return Date.now() - t0 < 1000;`);
  assert.strictEqual(got, true, `terminate() of a spinning worker: ${got}`);
  got = await run(`
    const w = new Worker('oom.js');
    const e = await new Promise((resolve) => { w.onerror = resolve; });
    return e.message;`);
  assert.strictEqual(got, 'Uncaught RangeError: Out of memory', `a worker out of memory: ${got}`);
  // Array buffers count against the renderer's limit: the worker's
  // allocation fails inside it, and the page can still make its own.
  got = await run(`
    const w = new Worker('buffers.js');
    const e = await new Promise((resolve) => { w.onerror = resolve; });
    w.terminate();
    return e.message + '|' + new Uint8Array(1 << 20).length;`);
  assert.strictEqual(got, 'Uncaught RangeError: Array buffer allocation failed|1048576',
    `a worker out of array buffers: ${got}`);
  assert.strictEqual(await run('return 6 * 7'), 42, 'the page still answers');

  // Many workers made and ended at once, then workers left running when
  // the page goes: the renderer goes on with the next page.
  got = await run(`
    for (let round = 0; round < 3; round++) {
      const ws = Array.from({ length: 20 }, () => new Worker('ticker.js'));
      await new Promise((r) => setTimeout(r, 20));
      ws.forEach((w) => w.terminate());
    }
    const w = new Worker('echo.js');
    const got = await new Promise((resolve) => { w.onmessage = (e) => resolve(e.data.got); w.postMessage('still'); });
    w.terminate();
    return got;`);
  assert.strictEqual(got, 'still', `workers made and ended by the dozen: ${got}`);
  // A worker that ends takes its own workers with it: their threads go.
  const workerThreads = () => {
    const tasks = `/proc/${win.webContents.getOSProcessId()}/task`;
    return fs.readdirSync(tasks).filter((id) => {
      try { return fs.readFileSync(`${tasks}/${id}/comm`, 'utf8').startsWith('DedicatedWorker'); } catch { return false; }
    }).length;
  };
  await waitFor(() => workerThreads() === 0, 'no worker threads to begin with');
  await run(`window.parentWorker = new Worker('nested.js');
    await new Promise((resolve) => { parentWorker.onmessage = (e) => { if (e.data === 'ticking') resolve(); }; parentWorker.postMessage('tick'); });`);
  assert.strictEqual(workerThreads(), 3, 'a worker, its child and its ticker');
  await run('parentWorker.terminate();');
  await waitFor(() => workerThreads() === 0, 'the nested workers to end');

  // Over http: the worker, its imports and its fetches come from the
  // page's server; another port is another origin.
  const server = http.createServer((req, res) => {
    const file = path.join(__dirname, path.basename(req.url.split('?')[0]));
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const type = file.endsWith('.html') ? 'text/html' : file.endsWith('.json') ? 'application/json' : 'text/javascript';
    res.writeHead(200, { 'Content-Type': type });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  await win.loadURL(`${origin}/page.html`);
  assert.strictEqual(await run(first('imports.js', 'w.postMessage(0);')), JSON.stringify('42|1|NetworkError|SyntaxError'),
    'importScripts over http');
  got = JSON.parse(await run(first('apis.js', 'w.postMessage(0);')));
  assert.deepStrictEqual([got.fetch, got.location], ['200 basic fixture', 'http: apis.js true'], 'a worker over http');
  assert.strictEqual(await run(`try { new Worker('http://127.0.0.1:${server.address().port + 1}/echo.js'); } catch (e) { return e.name; }`),
    'SecurityError', 'a worker of another port');
  server.close();
  await win.loadFile(path.join(__dirname, 'page.html'));

  await run("for (let i = 0; i < 5; i++) new Worker('ticker.js');");
  await win.loadFile(path.join(__dirname, 'page.html'));
  assert.strictEqual(await run(first('echo.js', 'w.postMessage(1);')).then((r) => JSON.parse(r).got), 1,
    'workers work on the next page');
  win.destroy();
});

'use strict';

// Shared workers: one worker per URL and name, shared by the frames of a
// renderer that connect to it, each connection a port of its own.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const run = (code) => withTimeout(win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`), code);
  const ask = `const ask = (port, what = 'count') => new Promise((resolve) => {
    port.onmessage = (e) => resolve(e.data); port.postMessage(what); });`;

  // [what, script in the page, expected]
  const rows = [
    ['two connections of the page and one of its frame share one worker',
      `${ask}
       const a = new SharedWorker('counter.js', 'c1');
       const b = new SharedWorker('counter.js', { name: 'c1' });
       const c = new (document.querySelector('iframe').contentWindow.SharedWorker)('counter.js', 'c1');
       return [await ask(a.port), await ask(b.port), await ask(c.port), await ask(a.port)].join(', ');`,
      '1 3 c1 1 undefined, 2 3 c1 1 undefined, 3 3 c1 1 undefined, 4 3 c1 1 undefined'],
    ['another name is another worker',
      `${ask} const d = new SharedWorker('counter.js', 'c2'); return await ask(d.port);`,
      '1 1 c2 1 undefined'],
    ['a worker that closed itself is made again by the next connection',
      `${ask}
       const e = new SharedWorker('counter.js', 'c3');
       await ask(e.port); e.port.postMessage('close');
       await new Promise((r) => setTimeout(r, 100));
       return await ask(new SharedWorker('counter.js', 'c3').port);`,
      '1 1 c3 1 undefined'],
    ['a script that cannot be loaded fires error at the object',
      `const f = new SharedWorker('no-such.js');
       const e = await new Promise((resolve) => { f.onerror = resolve; });
       return e.type + ' ' + (f.port instanceof MessagePort);`,
      'error true'],
    ['another origin is refused',
      "try { new SharedWorker('https://example.com/w.js'); } catch (e) { return e.name; }",
      'SecurityError'],
  ];
  for (const [what, script, expected] of rows)
  {
    const got = await run(script);
    assert.strictEqual(got, expected, `${what}: ${got}`);
  }

  // The frame's going leaves the page's connections working.
  assert.strictEqual(await run(`${ask}
    const a = new SharedWorker('counter.js', 'c4');
    await ask(new (document.querySelector('iframe').contentWindow.SharedWorker)('counter.js', 'c4').port);
    document.querySelector('iframe').remove();
    await new Promise((r) => setTimeout(r, 50));
    return await ask(a.port);`), '2 2 c4 1 undefined');
  win.destroy();
});

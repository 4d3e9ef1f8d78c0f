'use strict';

// Files, file readers, blob URLs and form data in a real page served from
// a loopback server, which also echoes the bodies fetch() and
// XMLHttpRequest send.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');

const PAGE = `<!doctype html><body>
<form id="f" action="/echo">
  <input name="t" value="a b"><input type="checkbox" name="c" checked><input type="checkbox" name="u">
  <input name="d" value="x" disabled><select name="s" multiple><option selected>1</option><option>2</option><option selected>3</option></select>
  <textarea name="ta">l1
l2</textarea><input type="file" name="file"><button name="b" value="pressed">go</button><button name="b2" value="other">no</button>
  <input type="submit" name="sub" value="S">
</form></body>`;

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    if (req.url === '/') {
      res.setHeader('content-type', 'text/html');
      return res.end(PAGE);
    }
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({ method: req.method, type: req.headers['content-type'] || '',
                               body: Buffer.concat(chunks).toString('latin1') }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false });
  await win.loadURL(base + '/');
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + e.name + ': ' + e.message)`);
  const read = (how, blob) => `await new Promise((resolve) => { const r = new FileReader(); const log = [];
    for (const t of ['loadstart', 'progress', 'load', 'abort', 'loadend']) r.addEventListener(t, () => log.push(t + r.readyState));
    r.onloadend = () => resolve([typeof r.result === 'string' ? r.result : new Uint8Array(r.result).join(), log.join()].join('|'));
    r.${how}(${blob}); log.push('sync' + r.readyState); })`;
  // [script, result]
  const rows = [
    // File
    ["const f = new File(['ab', new Uint8Array([99])], 'n.txt', {type: 'Text/Plain', lastModified: 42});" +
      "return [f instanceof Blob, f.name, f.size, f.type, f.lastModified, f.webkitRelativePath, await f.text()].join('|')",
      'true|n.txt|3|text/plain|42||abc'],
    ["const f = new File([], 'x'); return Math.abs(f.lastModified - Date.now()) < 60000", true],
    ["new File(['a'])", "rejected TypeError: Failed to construct 'File': 2 arguments required, but only 1 present."],
    ["const s = new File(['hello'], 'h').slice(1, -1); return [s instanceof File, s.size, await s.text()].join()", 'false,3,ell'],
    // FileReader: results, event order, states
    ['return ' + read('readAsText', "new Blob(['\\ufeffh\\u00e9'])"), 'hé|sync1,loadstart1,progress1,load2,loadend2'],
    ['return ' + read('readAsArrayBuffer', 'new Blob([new Uint8Array([0, 255, 7])])'), '0,255,7|sync1,loadstart1,progress1,load2,loadend2'],
    ['return ' + read('readAsDataURL', "new Blob(['hi'], {type: 'text/plain'})"), 'data:text/plain;base64,aGk=|sync1,loadstart1,progress1,load2,loadend2'],
    ['return ' + read('readAsDataURL', "new Blob(['hi'])"), 'data:application/octet-stream;base64,aGk=|sync1,loadstart1,progress1,load2,loadend2'],
    ["const s = " + read('readAsBinaryString', 'new Blob([new Uint8Array([0x41, 0xe9, 0xff])])') +
      "; return [...s.split('|')[0]].map((c) => c.charCodeAt(0)).join()", '65,233,255'],
    ["const r = new FileReader(); r.readAsText(new Blob(['x'])); try { r.readAsText(new Blob(['y'])); } catch (e) { return e.name + '|' + r.readyState; }",
      'InvalidStateError|1'],
    ["const r = new FileReader(); const log = []; for (const t of ['load', 'abort', 'loadend']) r.addEventListener(t, () => log.push(t));" +
      "r.readAsText(new Blob(['x'])); r.abort(); await new Promise((ok) => setTimeout(ok, 20));" +
      "return [log.join(), r.readyState, r.result].join('|')", 'abort,loadend|2|'],
    ["const r = new FileReader(); r.readAsArrayBuffer(new Blob(['ab'])); await new Promise((ok) => r.onload = ok); return r.result === r.result && r.result.byteLength === 2", true],
    ["return [FileReader.EMPTY, FileReader.LOADING, FileReader.DONE, new FileReader().readyState, new FileReader().result].join()", '0,1,2,0,'],
    // blob: URLs
    ["const u = URL.createObjectURL(new Blob(['body'], {type: 'text/x-a'})); const r = await fetch(u);" +
      "return [u.startsWith('blob:' + location.origin + '/'), r.status, r.headers.get('content-type'), await r.text()].join('|')",
      'true|200|text/x-a|body'],
    ["const u = URL.createObjectURL(new Blob(['x'])); URL.revokeObjectURL(u); await fetch(u)", 'rejected TypeError: Failed to fetch'],
    ["const u = URL.createObjectURL(new Blob(['xhr'])); const x = new XMLHttpRequest(); x.open('GET', u, false); x.send(); return x.status + '|' + x.responseText",
      '200|xhr'],
    // A 2x1 PNG through an <img>.
    ["const png = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII='), (c) => c.charCodeAt(0));" +
      "const img = document.createElement('img'); img.src = URL.createObjectURL(new Blob([png], {type: 'image/png'}));" +
      "await new Promise((ok, no) => { img.onload = ok; img.onerror = () => no(new Error('img failed')); }); return img.naturalWidth + 'x' + img.naturalHeight", '2x1'],
    ["const s = document.createElement('script'); s.src = URL.createObjectURL(new Blob(['window.fromBlob = 7'], {type: 'text/javascript'}));" +
      "await new Promise((ok) => { s.onload = ok; document.body.append(s); }); return window.fromBlob", 7],
    // FormData
    ["const d = new FormData(); d.append('a', '1'); d.append('b', new Blob(['x'], {type: 'text/plain'})); d.append('a', '2'); d.set('c', new File(['y'], 'orig'), 'renamed');" +
      "const b = d.get('b'); return [d.get('a'), d.getAll('a').join('+'), b instanceof File, b.name, b.type, d.get('c').name, d.has('z'), d.get('z'), [...d.keys()].join()].join('|')",
      '1|1+2|true|blob|text/plain|renamed|false||a,b,a,c'],
    ["const d = new FormData(); d.append('a', '1'); d.append('b', '2'); d.append('a', '3'); d.set('a', '9'); const log = []; d.forEach((v, k) => log.push(k + '=' + v));" +
      "d.delete('b'); return log.join() + '|' + [...d].map((e) => e.join('=')).join()", 'a=9,b=2|a=9'],
    ["new FormData().append('a', 'b', 'c')", "rejected TypeError: Failed to execute 'append' on 'FormData': parameter 2 is not of type 'Blob'."],
    ["const f = document.getElementById('f'); const d = new FormData(f, f.querySelector('button[name=b]'));" +
      "return [...d].map(([k, v]) => k + '=' + (typeof v === 'string' ? v : 'File(' + v.name + ',' + v.size + ',' + v.type + ')')).join('&')",
      't=a b&c=on&s=1&s=3&ta=l1\nl2&file=File(,0,application/octet-stream)&b=pressed'],
    ["const f = document.getElementById('f'); let seen; f.addEventListener('formdata', (e) => { seen = e.formData; e.formData.append('extra', 'yes');" +
      "try { new FormData(f); } catch (x) { seen = x.name; } }, {once: true}); const d = new FormData(f); return [seen, d.get('extra'), d instanceof FormData].join()",
      'InvalidStateError,yes,true'],
    ["const f = document.getElementById('f'); try { new FormData(f, f.querySelector('input[name=t]')); } catch (e) { return e.name; }", 'TypeError'],
    ["const e = new FormDataEvent('formdata', {formData: new FormData(), bubbles: true}); return [e.type, e.bubbles, e.formData instanceof FormData].join()",
      'formdata,true,true'],
    // Bodies
    ["const d = new FormData(); d.append('na\"me', 'v\\nw'); d.append('f', new File(['\\u00e9'], 'a\"b.txt', {type: 'text/plain'}));" +
      "const r = await (await fetch('/echo', {method: 'POST', body: d})).json(); const m = /^multipart\\/form-data; boundary=(.+)$/.exec(r.type);" +
      "return m && r.body === `--${m[1]}\\r\\nContent-Disposition: form-data; name=\"na%22me\"\\r\\n\\r\\nv\\r\\nw\\r\\n--${m[1]}\\r\\nContent-Disposition: form-data; name=\"f\"; filename=\"a%22b.txt\"\\r\\nContent-Type: text/plain\\r\\n\\r\\n\\u00c3\\u00a9\\r\\n--${m[1]}--\\r\\n` || JSON.stringify(r)",
      true],
    ["const d = new FormData(); d.append('k', 'v'); const x = new XMLHttpRequest(); x.open('POST', '/echo', false); x.send(d); const r = JSON.parse(x.responseText);" +
      "return r.type.startsWith('multipart/form-data; boundary=') && r.body.includes('name=\"k\"\\r\\n\\r\\nv\\r\\n')", true],
    ["const r = await (await fetch('/echo', {method: 'POST', body: new URLSearchParams({a: '1 2', b: '&'})})).json(); return r.type + '|' + r.body",
      'application/x-www-form-urlencoded;charset=UTF-8|a=1+2&b=%26'],
  ];
  const failures = [];
  for (const [script, expected] of rows) {
    const got = await run(script);
    try {
      assert.deepStrictEqual(got, expected);
    } catch {
      failures.push(`${script}\n  got: ${JSON.stringify(got)}\n  expected: ${JSON.stringify(expected)}`);
    }
  }
  assert.deepStrictEqual(failures, []);
  win.destroy();
  server.close();
});

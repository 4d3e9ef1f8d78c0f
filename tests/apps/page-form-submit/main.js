'use strict';

// Forms submitted by navigation to a loopback server: GET puts the entries
// in the query, POST sends them urlencoded, as text/plain or multipart;
// the submitter's formaction, formmethod and formenctype win, a cancelled
// submit event keeps the page, and formdata listeners add entries.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

const form = (attrs, extra = '') => `<!doctype html><form id="f" ${attrs}>
  <input name="q" value="a b&amp;c"><input name="n" value="1"><input type="checkbox" name="c" checked>
  <textarea name="t">x
y</textarea>${extra}<button id="go" name="go" value="yes">Go</button></form>
<script>window.f = document.getElementById('f');</script>`;

runWhenReady(async () => {
  const received = [];
  let page = '';
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      if (req.url === '/form') {
        res.setHeader('content-type', 'text/html');
        return res.end(page);
      }
      received.push({ method: req.method, url: req.url, type: req.headers['content-type'] || '',
                      body: Buffer.concat(chunks).toString() });
      res.setHeader('content-type', 'text/html');
      res.end('<p>done');
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const win = new BrowserWindow({ show: false });

  // [form attributes, extra markup, how it is submitted, expected request]
  const rows = [
    ['action="/get?old=1#frag"', '', 'click', { method: 'GET', url: '/get?q=a+b%26c&n=1&c=on&t=x%0D%0Ay&go=yes', type: '', body: '' }],
    ['action="/post" method="post"', '', 'requestSubmit',
      { method: 'POST', url: '/post', type: 'application/x-www-form-urlencoded', body: 'q=a+b%26c&n=1&c=on&t=x%0D%0Ay' }],
    ['action="/plain" method="POST" enctype="text/plain"', '', 'click',
      { method: 'POST', url: '/plain', type: 'text/plain', body: 'q=a b&c\r\nn=1\r\nc=on\r\nt=x\r\ny\r\ngo=yes\r\n' }],
    // The submitter's own attributes.
    ['action="/ignored" method="post"', '<button id="alt" formaction="/alt" formmethod="get" name="b" value="2">Alt</button>',
      "document.getElementById('alt').click()", { method: 'GET', url: '/alt?q=a+b%26c&n=1&c=on&t=x%0D%0Ay&b=2', type: '', body: '' }],
    // formdata listeners change what is sent.
    ['action="/extra"', '<script>document.getElementById("f").addEventListener("formdata", (e) => { e.formData.delete("t"); e.formData.append("added", "z"); })</script>',
      'submit', { method: 'GET', url: '/extra?q=a+b%26c&n=1&c=on&added=z', type: '', body: '' }],
  ];
  for (const [attrs, extra, how, expected] of rows) {
    page = form(attrs, extra);
    await withTimeout(win.loadURL(base + '/form'), 'the form');
    received.length = 0;
    const navigated = new Promise((resolve) => win.webContents.once('did-finish-load', resolve));
    const script = how === 'click' ? "document.getElementById('go').click()"
      : how === 'requestSubmit' ? 'f.requestSubmit()'
      : how === 'submit' ? 'f.submit()' : how;
    await win.webContents.mainFrame.executeJavaScript(script);
    await withTimeout(navigated, `the submission of ${attrs}`);
    if (expected.type.startsWith('multipart')) expected.type = received[0] && received[0].type;
    assert.deepStrictEqual(received, [expected], attrs);
  }

  // Multipart: the boundary of the header separates the entries.
  page = form('action="/multi" method="post" enctype="multipart/form-data"');
  await withTimeout(win.loadURL(base + '/form'), 'the form');
  received.length = 0;
  let navigated = new Promise((resolve) => win.webContents.once('did-finish-load', resolve));
  await win.webContents.mainFrame.executeJavaScript('f.requestSubmit()');
  await withTimeout(navigated, 'the multipart submission');
  const [multi] = received;
  const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(multi.type)[1];
  const part = (name, value) => `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`;
  assert.strictEqual(multi.body, part('q', 'a b&c') + part('n', '1') + part('c', 'on') + part('t', 'x\r\ny') +
    `--${boundary}--\r\n`);

  // A cancelled submit event sends nothing; submit() skips the event.
  page = form('action="/never"', '<script>document.getElementById("f").addEventListener("submit", (e) => e.preventDefault())</script>');
  await withTimeout(win.loadURL(base + '/form'), 'the form');
  received.length = 0;
  await win.webContents.mainFrame.executeJavaScript("document.getElementById('go').click(); f.requestSubmit()");
  navigated = new Promise((resolve) => win.webContents.once('did-finish-load', resolve));
  await win.webContents.mainFrame.executeJavaScript('f.submit()');
  await withTimeout(navigated, 'submit()');
  assert.deepStrictEqual(received.map((r) => r.url), ['/never?q=a+b%26c&n=1&c=on&t=x%0D%0Ay']);
  win.destroy();
  server.close();
});

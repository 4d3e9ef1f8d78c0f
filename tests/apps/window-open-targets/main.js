'use strict';

// Links and forms with a target: a link clicked by the user opens its
// target in a new window (without a handle back unless rel=opener), one
// clicked with Ctrl or Shift opens in a window of its own, a
// form posts into a new window with its body, a form's GET goes into the
// window opened under its target's name, and a target naming an iframe of
// the page loads there instead.
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady, waitFor, nextEvent, xdotool } = require('../support/gui');


runWhenReady(async () => {
  const requests = [];
  let page = '';
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      res.setHeader('content-type', 'text/html');
      if (req.url === '/page') return res.end(page);
      requests.push({ method: req.method, url: req.url, type: req.headers['content-type'] || '',
        body: Buffer.concat(chunks).toString() });
      res.end(`<!doctype html><title>target ${req.url}</title><p>${req.method} ${req.url}</p>`);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  const opener = new BrowserWindow({ width: 400, height: 300, x: 0, y: 0 });
  const contents = opener.webContents;
  const load = async (markup) => {
    page = markup;
    await withTimeout(opener.loadURL(base + '/page'), 'the page');
  };
  // The first window the next request opens, and the details it came with.
  const nextWindow = () => withTimeout(nextEvent(contents, 'did-create-window'), 'a new window');
  const loaded = (win) => withTimeout(new Promise((resolve) => {
    if (!win.webContents.isLoading() && win.webContents.getURL().startsWith(base)) resolve();
    else win.webContents.once('did-finish-load', resolve);
  }), 'the new window\'s page');
  const linkStyle = 'display:block;width:200px;height:100px;background:#22aa44';

  // The user clicks links: [rel, whether the new page has an opener].
  for (const [rel, hasOpener] of [['', false], ['noopener', false], ['opener', true]]) {
    await load(`<!doctype html><body style="margin:0">
      <a id="l" href="/linked?${rel}" target="_blank" rel="${rel}" style="${linkStyle}">link</a>`);
    const { x, y } = opener.getContentBounds();
    opener.focus();
    await waitFor(() => contents.executeJavaScript(
      "getComputedStyle(document.getElementById('l')).backgroundColor === 'rgb(34, 170, 68)'"), 'the link');
    const created = nextWindow();
    xdotool('mousemove', '--sync', x + 50, y + 50);
    xdotool('click', '1');
    const [win, details] = await created;
    await loaded(win);
    assert.strictEqual(details.url, `${base}/linked?${rel}`, `rel=${rel}`);
    assert.strictEqual(details.disposition, 'foreground-tab', `rel=${rel}`);
    assert.strictEqual(await win.webContents.executeJavaScript('window.opener !== null'), hasOpener, `rel=${rel}`);
    assert.strictEqual(contents.getURL(), base + '/page', 'the opener stays where it is');
    // Gone from the screen before the next click, which it would cover.
    const gone = nextEvent(win, 'closed');
    win.destroy();
    await withTimeout(gone, 'the new window to go');
    xdotool('mousemove', '--sync', x + 300, y + 250);
  }

  // A click with a modifier asks for the link elsewhere: the page's
  // script hears of it, and the window is the main process's own.
  for (const [key, disposition] of [['ctrl', 'background-tab'], ['shift', 'new-window']]) {
    await load(`<!doctype html><body style="margin:0">
      <a id="l" href="/elsewhere?${key}" style="${linkStyle}">link</a>`);
    let asked = null;
    contents.setWindowOpenHandler((d) => { asked = d; return { action: 'allow' }; });
    const { x, y } = opener.getContentBounds();
    opener.focus();
    await waitFor(() => contents.executeJavaScript(
      "getComputedStyle(document.getElementById('l')).backgroundColor === 'rgb(34, 170, 68)'"), 'the link');
    const created = nextWindow();
    xdotool('mousemove', '--sync', x + 50, y + 50);
    xdotool('keydown', key);
    xdotool('click', '1');
    xdotool('keyup', key);
    const [win, details] = await created;
    await waitFor(() => win.webContents.getURL() === `${base}/elsewhere?${key}`, `the ${key}-clicked link`);
    const { url, frameName, features } = asked;
    assert.deepStrictEqual({ url, frameName, features, disposition: asked.disposition },
      { url: `${base}/elsewhere?${key}`, frameName: '', features: '', disposition });
    assert.strictEqual(details.disposition, disposition);
    assert.deepStrictEqual(win.getSize(), [800, 600]);
    assert.strictEqual(contents.getURL(), base + '/page', `${key}: the opener stays`);
    const gone = nextEvent(win, 'closed');
    win.destroy();
    await withTimeout(gone, 'the window to go');
    xdotool('mousemove', '--sync', x + 300, y + 250);
  }
  contents.setWindowOpenHandler(null);

  // A form posts into a new window: its body reaches the server and the
  // window open details.
  await load(`<!doctype html><form id="f" method="post" action="/posted" target="_blank">
    <input name="q" value="a b"><input name="n" value="1"></form>`);
  requests.length = 0;
  let handlerDetails = null;
  contents.setWindowOpenHandler((d) => { handlerDetails = d; return { action: 'allow' }; });
  let created = nextWindow();
  await contents.executeJavaScript("document.getElementById('f').submit()");
  let [win, details] = await created;
  await waitFor(() => win.webContents.getTitle() === 'target /posted', 'the posted page');
  assert.deepStrictEqual(requests, [{ method: 'POST', url: '/posted',
    type: 'application/x-www-form-urlencoded', body: 'q=a+b&n=1' }]);
  assert.strictEqual(handlerDetails.postBody.contentType, 'application/x-www-form-urlencoded');
  assert.strictEqual(Buffer.from(handlerDetails.postBody.data[0].bytes).toString(), 'q=a+b&n=1');
  assert.strictEqual(Buffer.from(details.postData[0].bytes).toString(), 'q=a+b&n=1');
  assert.strictEqual(contents.getURL(), base + '/page');
  win.destroy();
  contents.setWindowOpenHandler(null);

  // A multipart form's body comes with its boundary.
  await load(`<!doctype html><form id="f" method="post" enctype="multipart/form-data" action="/multi" target="_blank">
    <input name="q" value="v"></form>`);
  contents.setWindowOpenHandler((d) => { handlerDetails = d; return { action: 'deny' }; });
  await contents.executeJavaScript("document.getElementById('f').submit()");
  await waitFor(() => handlerDetails.url === base + '/multi', 'the multipart request');
  assert.strictEqual(handlerDetails.postBody.contentType, 'multipart/form-data');
  const text = Buffer.from(handlerDetails.postBody.data[0].bytes).toString();
  assert.ok(text.startsWith(`--${handlerDetails.postBody.boundary}\r\n`), text);
  contents.setWindowOpenHandler(null);

  // A GET form into a named window: the window opened under that name
  // takes the second submission too.
  await load(`<!doctype html><form id="f" action="/got" target="results"><input name="q" value="1"></form>`);
  created = nextWindow();
  await contents.executeJavaScript("document.getElementById('f').submit()");
  [win, details] = await created;
  assert.strictEqual(details.frameName, 'results');
  await waitFor(() => win.webContents.getURL() === base + '/got?q=1', 'the first submission');
  let more = 0;
  contents.on('did-create-window', () => more++);
  await contents.executeJavaScript("document.querySelector('input').value = '2'; document.getElementById('f').submit()");
  await waitFor(() => win.webContents.getURL() === base + '/got?q=2', 'the second submission');
  assert.strictEqual(more, 0);
  win.destroy();

  // A target naming an iframe of the page loads in it, not in a window.
  await load(`<!doctype html><iframe name="inner" src="about:blank"></iframe>
    <a id="l" href="/framed" target="inner">in the frame</a>`);
  requests.length = 0;
  await contents.executeJavaScript("document.getElementById('l').click()");
  await waitFor(() => requests.some((r) => r.url === '/framed'), 'the framed load');
  assert.strictEqual(more, 0);
  assert.deepStrictEqual(BrowserWindow.getAllWindows(), [opener]);
  server.close();
});

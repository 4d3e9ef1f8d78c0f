'use strict';

// Web pages load only the extension resources made web accessible to
// them: the listed paths of a v2 extension, the resources a v3 extension
// offers to matching pages. Everything else fails as a resource of an
// extension that is not installed fails, so pages cannot probe what is
// installed.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { session, webContents } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><p>page</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// What a page at `pageURL` gets of the scripts at `urls` ("loaded" or
// "failed" each); pages (.html) are put into frames.
async function probe(contents, pageURL, urls) {
  await withTimeout(contents.loadURL(pageURL), pageURL);
  return contents.executeJavaScript(`Promise.all(${JSON.stringify(urls)}.map((url) =>
    new Promise((resolve) => {
      if (url.endsWith('.html')) {
        // Whether the frame's document commits the browser tells.
        const frame = document.createElement('iframe');
        frame.src = url;
        document.body.appendChild(frame);
        resolve('added');
        return;
      }
      const script = document.createElement('script');
      script.src = url;
      script.onload = () => resolve('loaded');
      script.onerror = () => resolve('failed');
      document.head.appendChild(script);
    }))).then((results) => ({ results, loaded: window.loaded || [] }))`);
}

runWhenReady(async () => {
  const server = await startServer();
  const port = server.address().port;
  const ses = session.defaultSession;
  const listed = await withTimeout(ses.loadExtension(path.join(__dirname, 'listed')), 'load listed');
  const matched = await withTimeout(ses.loadExtension(path.join(__dirname, 'matched')), 'load matched');
  const missing = 'chrome-extension://abcdefghijklmnopabcdefghijklmnop/';
  const contents = webContents.create({ session: ses });
  try {
    const urls = [
      `${listed.url}shared/open.js`, `${listed.url}secret.js`,
      `${matched.url}open.js`, `${matched.url}secret.js`, `${missing}open.js`,
    ];
    assert.deepStrictEqual(await probe(contents, `http://127.0.0.1:${port}/`, urls), {
      results: ['loaded', 'failed', 'loaded', 'failed', 'failed'],
      loaded: ['listed', 'matched'],
    });
    // The v3 resource is offered to 127.0.0.1's pages only.
    assert.deepStrictEqual(await probe(contents, `http://localhost:${port}/`, urls), {
      results: ['loaded', 'failed', 'failed', 'failed', 'failed'],
      loaded: ['listed'],
    });
    // Frames of a web page: the listed page commits, the other does not.
    await probe(contents, `http://127.0.0.1:${port}/`,
      [`${listed.url}frame.html`, `${listed.url}private.html`]);
    await waitFor(() => contents.mainFrame.frames.some(
      (frame) => frame.url === `${listed.url}frame.html`), 'the listed frame');
    assert.deepStrictEqual(contents.mainFrame.frames.map((frame) => frame.url).sort(),
      ['', `${listed.url}frame.html`].sort());

    // A web page's own navigations of its window: to a page the extension
    // makes web accessible, and nowhere else (nor to an extension that is
    // not installed). Both through location and through a link.
    const webPage = `http://127.0.0.1:${port}/`;
    const navigations = [
      ['location', `${listed.url}frame.html`, true],
      ['location', `${listed.url}private.html`, false],
      ['link', `${listed.url}private.html`, false],
      ['location', `${missing}frame.html`, false],
      ['link', `${listed.url}frame.html`, true],
    ];
    for (const [how, target, allowed] of navigations) {
      await withTimeout(contents.loadURL(webPage), 'the web page');
      await contents.executeJavaScript('window.marker = "still the web page"');
      const outcome = new Promise((resolve) => {
        const done = (result) => {
          contents.removeListener('did-navigate', onNavigate);
          contents.removeListener('did-fail-load', onFail);
          contents.removeListener('did-fail-provisional-load', onFail);
          resolve(result);
        };
        const onNavigate = (event, url) => done({ navigated: url });
        const onFail = (event, code, description, url) => done({ failed: url });
        contents.on('did-navigate', onNavigate);
        contents.on('did-fail-load', onFail);
        contents.on('did-fail-provisional-load', onFail);
      });
      await contents.executeJavaScript(how === 'location'
        ? `location.href = ${JSON.stringify(target)}; 0`
        : `(() => { const a = document.createElement('a'); a.href = ${JSON.stringify(target)};
             document.body.appendChild(a); a.click(); return 0; })()`);
      const result = await withTimeout(outcome, `the navigation to ${target}`);
      const what = `${how} to ${target}`;
      if (allowed) {
        assert.deepStrictEqual(result, { navigated: target }, what);
        assert.strictEqual(contents.getURL(), target, what);
      } else {
        assert.deepStrictEqual(result, { failed: target }, what);
        assert.strictEqual(contents.getURL(), webPage, what);
        assert.strictEqual(await contents.executeJavaScript('window.marker'), 'still the web page', what);
      }
    }

    // The extension's own pages load all of their files.
    assert.deepStrictEqual(await probe(contents, `${listed.url}own.html`,
      [`${listed.url}secret.js`, `${listed.url}shared/open.js`]), {
      results: ['loaded', 'loaded'], loaded: ['listed-secret', 'listed'],
    });
  } finally {
    contents.destroy();
  }
  server.close();
});

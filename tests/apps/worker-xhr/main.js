'use strict';

// XMLHttpRequest in a dedicated worker, against a server of the test's own
// on loopback (and a second origin for cross-origin requests): states and
// events in order, response types, headers, errors, abort and timeout.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

function serve(handler) {
  const server = http.createServer(handler);
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

runWhenReady(async () => {
  const slow = [];
  let closedSlow = 0;
  const main = await serve((request, response) => {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      switch (request.url) {
        case '/':
          response.setHeader('Content-Type', 'text/html');
          return response.end('<!DOCTYPE html><title>xhr</title>');
        case '/worker.js':
          response.setHeader('Content-Type', 'text/javascript');
          return response.end(fs.readFileSync(path.join(__dirname, 'worker.js')));
        case '/text':
          response.setHeader('Content-Type', 'text/plain; charset=utf-8');
          return response.end('héllo');
        case '/json':
          response.setHeader('Content-Type', 'application/json');
          return response.end('{"a":[1,2]}');
        case '/echo':
          response.setHeader('X-Echo', request.headers['x-echo'] || '');
          return response.end(`${request.method} ${request.headers['content-type']} ${body}`);
        case '/slow':
          slow.push(response);
          response.on('close', () => { if (!response.writableEnded) closedSlow++; });
          return undefined;
        default:
          response.statusCode = 404;
          return response.end('nothing here');
      }
    });
  });
  const other = await serve((request, response) => {
    if (request.url === '/cors') response.setHeader('Access-Control-Allow-Origin', '*');
    response.end('from the other origin');
  });
  const base = `http://127.0.0.1:${main.address().port}`;
  const otherBase = `http://127.0.0.1:${other.address().port}`.replace('127.0.0.1', 'localhost');

  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadURL(`${base}/`), 'page loaded');
  await win.webContents.mainFrame.executeJavaScript("window.w = new Worker('/worker.js'); true");
  const run = (name) => withTimeout(win.webContents.mainFrame.executeJavaScript(`new Promise((resolve) => {
    w.onmessage = (e) => resolve(e.data);
    w.postMessage({ name: '${name}', other: '${otherBase}' });
  })`), name);

  const done = 'rs1 loadstart rs2 rs3 progress rs4 load loadend';
  const failed = 'rs1 loadstart rs4 error loadend';
  const cases = [
    ['text', { seen: done, status: 200, statusText: 'OK', body: 'héllo', url: `${base}/text`, header: null, all: false }],
    ['json', { seen: done, status: 200, statusText: 'OK', body: '{"a":[1,2]}', url: `${base}/json`, header: null, all: false }],
    ['arraybuffer', { seen: done, status: 200, statusText: 'OK', body: 'ArrayBuffer(6)', url: `${base}/text`, header: null, all: false }],
    ['blob', { seen: done, status: 200, statusText: 'OK', body: 'Blob(11,application/json)', url: `${base}/json`, header: null, all: false }],
    ['post', { seen: done, status: 200, statusText: 'OK', body: 'POST text/plain;charset=UTF-8 payload',
      url: `${base}/echo`, header: 'one, two', all: true }],
    ['missing', { seen: done, status: 404, statusText: 'Not Found', body: 'nothing here', url: `${base}/missing`, header: null, all: false }],
    ['refused', { seen: failed, status: 0, statusText: '', body: '', url: '', header: null, all: false }],
    ['crossOrigin', { seen: failed, status: 0, statusText: '', body: '', url: '', header: null, all: false }],
    ['crossOriginAllowed', { seen: done, status: 200, statusText: 'OK', body: 'from the other origin',
      url: `${otherBase}/cors`, header: null, all: false }],
    ['abort', { seen: 'rs1 loadstart rs4 abort loadend', status: 0, statusText: '', body: '', url: '', header: null, all: false }],
    ['timeout', { seen: 'rs1 loadstart rs4 timeout loadend', status: 0, statusText: '', body: '', url: '', header: null, all: false }],
  ];
  for (const [name, expected] of cases) assert.deepStrictEqual(await run(name), expected, name);
  // Synchronous requests: done when send() returns, with no timer run
  // meanwhile; a network error throws.
  const syncDone = { seen: 'rs1 rs4 load loadend', thrown: null, ticked: false, state: 4, status: 200 };
  const syncFailed = { seen: 'rs1', thrown: 'NetworkError', ticked: false, state: 4, status: 0, response: '', header: null };
  const syncCases = [
    ['syncText', { ...syncDone, response: 'héllo', header: null }],
    ['syncJson', { ...syncDone, response: '{"a":[1,2]}', header: null }],
    ['syncBuffer', { ...syncDone, response: 'ArrayBuffer(6)', header: null }],
    ['syncPost', { ...syncDone, response: 'POST text/plain;charset=UTF-8 sent', header: 'sync' }],
    ['syncMissing', { ...syncDone, status: 404, response: 'nothing here', header: null }],
    ['syncRefused', syncFailed],
    ['syncCrossOrigin', syncFailed],
    ['syncCrossOriginAllowed', { ...syncDone, response: 'from the other origin', header: null }],
  ];
  for (const [name, expected] of syncCases) assert.deepStrictEqual(await run(name), expected, name);

  // Out of time, send() throws and the load stops at the server; within
  // it, the request answers as any other.
  const closedBefore = closedSlow;
  assert.deepStrictEqual(await run('syncTimeout'), { ...syncFailed, thrown: 'TimeoutError' });
  for (let i = 0; i < 300 && closedSlow === closedBefore; i++)
    await new Promise((resolve) => setTimeout(resolve, 20));
  assert.strictEqual(closedSlow, closedBefore + 1, 'the timed-out load was cancelled');
  assert.deepStrictEqual(await run('syncInTime'), { ...syncDone, response: 'héllo', header: null });
  assert.strictEqual(await run('errors'),
    'ok,SyntaxError,SecurityError,InvalidStateError,InvalidStateError,SyntaxError,' +
    'InvalidStateError,TypeError,1/4/1/true/3');
  for (const response of slow) response.end();
  win.destroy();
  main.close();
  other.close();
});

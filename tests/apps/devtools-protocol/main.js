'use strict';

// The remote-debugging server end to end: the listing and its loopback-only
// rules, a page's script domains (evaluation, console events, a breakpoint
// hit and resumed) and page domains (the document tree, attributes,
// screenshots beside the window's own capture, clicks and keys through the
// input path), the browser target's sessions, and the pipe transport with
// Browser.close quitting the application.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { app, BrowserWindow, nativeImage } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');
const { connectWebSocket, connectPipe } = require('../support/cdp');

app.commandLine.appendSwitch('remote-debugging-port', '0');

function get(port, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: urlPath, headers }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    }).on('error', reject);
  });
}

function activePort(userData) {
  const [port, browserPath] =
    fs.readFileSync(path.join(userData, 'DevToolsActivePort'), 'utf8').split('\n');
  return { port: Number(port), browserPath };
}

async function listing(port, win) {
  const version = JSON.parse((await get(port, '/json/version')).body);
  assert.strictEqual(version['Protocol-Version'], '1.3');
  assert.match(version.Browser, /^Kestrune\//);
  assert.strictEqual(version['User-Agent'], win.webContents.getUserAgent());
  const { browserPath } = activePort(app.getPath('userData'));
  assert.strictEqual(version.webSocketDebuggerUrl, `ws://127.0.0.1:${port}${browserPath}`);

  const list = JSON.parse((await get(port, '/json/list')).body);
  const entry = list.find((t) => t.url === win.webContents.getURL());
  assert.ok(entry, 'the window\'s page is listed');
  assert.strictEqual(entry.type, 'page');
  assert.strictEqual(entry.title, 'Protocol fixture');
  assert.strictEqual(entry.webSocketDebuggerUrl,
    `ws://127.0.0.1:${port}/devtools/page/${entry.id}`);
  assert.deepStrictEqual(JSON.parse((await get(port, '/json')).body), list);

  // Names that are not loopback's are refused (a page elsewhere reaching
  // the port through a rebound name); unknown paths are not found.
  for (const [host, allowed] of [
    [`127.0.0.1:${port}`, true], [`localhost:${port}`, true],
    [`[::1]:${port}`, true], ['attacker.example', false],
    [`attacker.example:${port}`, false],
  ]) {
    const { status } = await get(port, '/json/version', { Host: host });
    assert.strictEqual(status === 200, allowed, `Host ${host}`);
  }
  assert.strictEqual((await get(port, '/json/nothing')).status, 404);

  // The server is on the loopback address only.
  const others = Object.values(os.networkInterfaces()).flat()
    .filter((a) => a.family === 'IPv4' && !a.internal);
  for (const address of others) {
    await assert.rejects(new Promise((resolve, reject) => {
      http.get({ host: address.address, port, path: '/json/version', timeout: 2000 }, resolve)
        .on('error', reject).on('timeout', () => reject(new Error('timeout')));
    }));
  }
  return entry;
}

async function malformedMessages(client) {
  const cases = [
    ['not json', -32700],
    ['{"method":"Runtime.evaluate"}', -32600],
    ['{"id":77}', -32600],
    ['{"id":78,"method":"Runtime.evaluate","params":5}', -32602],
  ];
  for (const [text, code] of cases) {
    const from = client.events.length;
    client.socket.send(text);
    const answer = await client.waitFor((m) => m.error, `the error for ${text}`, from);
    assert.strictEqual(answer.error.code, code, text);
  }
  const unknown = await client.send('Nothing.atAll');
  assert.deepStrictEqual(unknown.error, { code: -32601, message: "'Nothing.atAll' wasn't found" });
}

async function evaluation(client) {
  const cases = [
    [{ expression: '1 + 2' }, { type: 'number', value: 3, description: '3' }],
    [{ expression: 'document.title' }, { type: 'string', value: 'Protocol fixture' }],
    [{ expression: 'Promise.resolve(7)', awaitPromise: true },
      { type: 'number', value: 7, description: '7' }],
    [{ expression: '({ a: [1, "b"] })', returnByValue: true },
      { type: 'object', value: { a: [1, 'b'] } }],
    [{ expression: 'compute(20)' }, { type: 'number', value: 41, description: '41' }],
  ];
  for (const [params, expected] of cases) {
    const { result, exceptionDetails } = await client.call('Runtime.evaluate', params);
    assert.strictEqual(exceptionDetails, undefined, params.expression);
    assert.deepStrictEqual(result, expected, params.expression);
  }
  const thrown = await client.call('Runtime.evaluate', { expression: 'throw new RangeError("boom")' });
  assert.strictEqual(thrown.exceptionDetails.exception.className, 'RangeError');
  assert.match(thrown.exceptionDetails.exception.description, /RangeError: boom/);
}

async function consoleEvents(client) {
  await client.call('Runtime.enable');
  const context = await client.waitFor((m) => m.method === 'Runtime.executionContextCreated',
    'the page\'s context');
  assert.strictEqual(context.params.context.auxData.isDefault, true);
  const from = client.events.length;
  await client.call('Runtime.evaluate', {
    expression: 'console.log("count", 5, { k: 1 }); console.error("bad thing")',
  });
  const calls = [];
  await waitFor(() => {
    calls.splice(0, calls.length, ...client.events.slice(from)
      .filter((m) => m.method === 'Runtime.consoleAPICalled'));
    return calls.length >= 2;
  }, 'two console calls');
  assert.strictEqual(calls[0].params.type, 'log');
  assert.deepStrictEqual(calls[0].params.args.slice(0, 2).map((a) => a.value), ['count', 5]);
  assert.strictEqual(calls[0].params.args[2].type, 'object');
  assert.strictEqual(calls[0].params.executionContextId, context.params.context.id);
  assert.strictEqual(calls[1].params.type, 'error');
  assert.strictEqual(calls[1].params.args[0].value, 'bad thing');
}

async function breakpoints(client) {
  await client.call('Debugger.enable');
  const { breakpointId } = await client.call('Debugger.setBreakpointByUrl',
    { urlRegex: 'pages/page\\.js$', lineNumber: 2 });
  let from = client.events.length;
  await client.call('Runtime.evaluate',
    { expression: 'setTimeout(() => window.results.push(compute(20)), 0)' });
  let paused = await client.waitFor((m) => m.method === 'Debugger.paused', 'the breakpoint', from);
  assert.deepStrictEqual(paused.params.hitBreakpoints, [breakpointId]);
  const frame = paused.params.callFrames[0];
  assert.strictEqual(frame.functionName, 'compute');
  assert.strictEqual(frame.location.lineNumber, 2);
  // The page stands still, and the agent still answers while it does.
  const local = await client.call('Debugger.evaluateOnCallFrame',
    { callFrameId: frame.callFrameId, expression: 'doubled + ":" + window.results.length' });
  assert.strictEqual(local.result.value, '40:0');
  from = client.events.length;
  await client.call('Debugger.resume');
  await client.waitFor((m) => m.method === 'Debugger.resumed', 'the resume', from);
  await waitFor(async () => (await client.call('Runtime.evaluate',
    { expression: 'window.results.join()' })).result.value === '41', 'the call to finish');
  await client.call('Debugger.removeBreakpoint', { breakpointId });

  // A debugger statement pauses too; stepping moves to the next line.
  from = client.events.length;
  await client.call('Runtime.evaluate',
    { expression: 'setTimeout(() => { window.mark = 1;\ndebugger;\nwindow.mark = 2; }, 0)' });
  paused = await client.waitFor((m) => m.method === 'Debugger.paused', 'the statement', from);
  assert.strictEqual(paused.params.reason, 'other');
  assert.strictEqual(paused.params.callFrames[0].location.lineNumber, 1);
  from = client.events.length;
  await client.call('Debugger.stepOver');
  paused = await client.waitFor((m) => m.method === 'Debugger.paused', 'the step', from);
  assert.strictEqual(paused.params.callFrames[0].location.lineNumber, 2);
  await client.call('Debugger.resume');
  await waitFor(async () => (await client.call('Runtime.evaluate',
    { expression: 'window.mark' })).result.value === 2, 'the rest of the task');
  await client.call('Debugger.disable');
}

function findNode(node, match) {
  if (match(node)) return node;
  for (const child of [...(node.children || []), ...(node.shadowRoots || [])]) {
    const found = findNode(child, match);
    if (found) return found;
  }
  return null;
}

async function documentTree(client) {
  const { root } = await client.call('DOM.getDocument', { depth: -1 });
  assert.strictEqual(root.nodeType, 9);
  assert.strictEqual(root.nodeName, '#document');
  assert.match(root.documentURL, /pages\/page\.html$/);
  const html = root.children.find((n) => n.nodeType === 1);
  assert.strictEqual(html.nodeName, 'HTML');
  assert.deepStrictEqual(html.attributes, ['lang', 'en']);
  assert.deepStrictEqual(html.children.filter((n) => n.nodeType === 1).map((n) => n.localName),
    ['head', 'body']);
  const red = findNode(root, (n) => n.attributes && n.attributes[1] === 'red');
  assert.deepStrictEqual(red.attributes,
    ['id', 'red', 'class', 'box first', 'data-kind', 'warm']);
  const list = findNode(root, (n) => n.localName === 'ul');
  assert.deepStrictEqual(list.children.map((n) => n.childNodeCount), [1, 2]);
  assert.strictEqual(list.children[1].children[0].nodeValue, 'two ');

  // Ids found by a query are the tree's ids.
  const { nodeId } = await client.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#red' });
  assert.strictEqual(nodeId, red.nodeId);
  const { nodeIds } = await client.call('DOM.querySelectorAll', { nodeId: root.nodeId, selector: '.box' });
  assert.strictEqual(nodeIds[0], red.nodeId);
  assert.strictEqual(nodeIds.length, 2);
  const none = await client.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#absent' });
  assert.strictEqual(none.nodeId, 0);
  const { outerHTML } = await client.call('DOM.getOuterHTML', { nodeId: list.children[1].nodeId });
  assert.strictEqual(outerHTML, '<li>two <b>bold</b></li>');
  const { node } = await client.call('DOM.describeNode', { nodeId: nodeIds[1], depth: 0 });
  assert.deepStrictEqual(node.attributes, ['id', 'green', 'class', 'box']);

  // Edits reach the page.
  await client.call('DOM.setAttributeValue', { nodeId: nodeIds[1], name: 'title', value: 'set here' });
  await client.call('DOM.removeAttribute', { nodeId: red.nodeId, name: 'data-kind' });
  const seen = await client.call('Runtime.evaluate', {
    expression: 'document.getElementById("green").title + "|" + ' +
      'document.getElementById("red").hasAttribute("data-kind")',
  });
  assert.strictEqual(seen.result.value, 'set here|false');

  const errors = [
    ['DOM.querySelector', { nodeId: 999999, selector: 'p' }, 'Could not find node with given id'],
    ['DOM.getOuterHTML', {}, 'Either nodeId or backendNodeId must be specified'],
    ['DOM.setAttributeValue', { nodeId: root.nodeId, name: 'a', value: 'b' }, 'Node is not an Element'],
    ['DOM.querySelector', { nodeId: root.nodeId, selector: '##' }, 'DOM Error while querying'],
  ];
  for (const [method, params, message] of errors) {
    const { error } = await client.send(method, params);
    assert.strictEqual(error && error.message, message, method);
  }

  const { computedStyle } = await client.call('CSS.getComputedStyleForNode', { nodeId: red.nodeId });
  const width = computedStyle.find((p) => p.name === 'width');
  assert.strictEqual(width.value, '100px');
}

// What the DevTools front end asks of a page at its start: the page's
// context named by the frame the frame tree shows (the target's own id),
// the tree fetched a level at a time with the children coming as events,
// and answers for the settings it sends whose value is the page's own.
async function frontEndStart(client, entry) {
  const { frameTree } = await client.call('Page.getResourceTree');
  assert.strictEqual(frameTree.frame.id, entry.id);
  assert.deepStrictEqual(frameTree.resources, []);
  await client.call('Runtime.disable');
  const from = client.events.length;
  await client.call('Runtime.enable');
  const created = await client.waitFor((m) => m.method === 'Runtime.executionContextCreated',
    'the context again', from);
  assert.deepStrictEqual(created.params.context.auxData,
    { isDefault: true, type: 'default', frameId: entry.id });

  // One level: the root element with its count, its children asked for.
  const { root } = await client.call('DOM.getDocument');
  const html = root.children.find((n) => n.nodeType === 1);
  assert.strictEqual(html.children, undefined);
  assert.strictEqual(html.childNodeCount, 2, 'head and body, not the white space between');
  let at = client.events.length;
  assert.deepStrictEqual(await client.call('DOM.requestChildNodes', { nodeId: html.nodeId }), {});
  const set = await client.waitFor((m) => m.method === 'DOM.setChildNodes', 'the children', at);
  assert.strictEqual(set.params.parentId, html.nodeId);
  assert.deepStrictEqual(set.params.nodes.map((n) => n.nodeName), ['HEAD', 'BODY']);
  const head = set.params.nodes[0];
  // An element whose only child is text brings it along.
  at = client.events.length;
  await client.call('DOM.requestChildNodes', { nodeId: head.nodeId });
  const inHead = await client.waitFor((m) => m.method === 'DOM.setChildNodes' &&
    m.params.parentId === head.nodeId, 'the head\'s children', at);
  const title = inHead.params.nodes.find((n) => n.nodeName === 'TITLE');
  assert.deepStrictEqual(title.children.map((n) => [n.nodeType, n.nodeValue]),
    [[3, 'Protocol fixture']]);
  // The whole subtree when asked for.
  const body = set.params.nodes[1];
  at = client.events.length;
  await client.call('DOM.requestChildNodes', { nodeId: body.nodeId, depth: -1 });
  const inBody = await client.waitFor((m) => m.method === 'DOM.setChildNodes' &&
    m.params.parentId === body.nodeId, 'the body\'s subtree', at);
  const list = inBody.params.nodes.find((n) => n.localName === 'ul');
  assert.deepStrictEqual(list.children[1].children.map((n) => n.nodeName), ['#text', 'B']);
  for (const depth of [0, -2]) {
    const { error } = await client.send('DOM.requestChildNodes', { nodeId: body.nodeId, depth });
    assert.strictEqual(error.code, -32602, `depth ${depth}`);
  }
  const { error: gone } = await client.send('DOM.requestChildNodes', { nodeId: 999999 });
  assert.strictEqual(gone.message, 'Could not find node with given id');

  // Settings at the page's own value are answered; others are refused.
  for (const [method, params, accepted] of [
    ['Log.enable', {}, true],
    ['Log.startViolationsReport', { config: [{ name: 'longTask', threshold: 200 }] }, true],
    ['Overlay.setShowViewportSizeOnResize', { show: true }, true],
    ['Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: true }, true],
    ['Page.setAdBlockingEnabled', { enabled: false }, true],
    ['Page.setAdBlockingEnabled', { enabled: true }, false],
    ['Emulation.setFocusEmulationEnabled', { enabled: true }, false],
    ['Emulation.setEmulatedMedia', { media: '', features: [{ name: 'prefers-color-scheme', value: '' }] }, true],
    ['Emulation.setEmulatedMedia', { media: 'print' }, false],
    ['Emulation.setEmulatedMedia', { media: '', features: [{ name: 'prefers-color-scheme', value: 'dark' }] }, false],
  ]) {
    const answer = await client.send(method, params);
    assert.strictEqual(!answer.error, accepted, `${method} ${JSON.stringify(params)}`);
    if (!accepted) assert.strictEqual(answer.error.message, `'${method}' is not supported`);
  }
}

async function screenshots(client, win) {
  const { data } = await client.call('Page.captureScreenshot', { format: 'png' });
  const shot = nativeImage.createFromBuffer(Buffer.from(data, 'base64'));
  const own = await win.webContents.capturePage();
  assert.deepStrictEqual(shot.getSize(), own.getSize());
  assert.ok(shot.toBitmap().equals(own.toBitmap()), 'the same pixels as capturePage');
  // And they are the page's: the red box at the top left, the green one
  // beside it, white around them (bitmaps are BGRA).
  const size = shot.getSize();
  const bitmap = shot.toBitmap();
  const at = (x, y) => [...bitmap.subarray((y * size.width + x) * 4, (y * size.width + x) * 4 + 3)].reverse();
  assert.deepStrictEqual(at(50, 50), [0xcc, 0x33, 0x22]);
  assert.deepStrictEqual(at(150, 30), [0x22, 0xaa, 0x44]);
  assert.deepStrictEqual(at(110, 50), [0xff, 0xff, 0xff]);

  // A clip of the green box, at twice its size.
  const clipped = await client.call('Page.captureScreenshot',
    { clip: { x: 130, y: 10, width: 20, height: 10, scale: 2 } });
  const part = nativeImage.createFromBuffer(Buffer.from(clipped.data, 'base64'));
  assert.deepStrictEqual(part.getSize(), { width: 40, height: 20 });
  const partBitmap = part.toBitmap();
  for (let i = 0; i < partBitmap.length; i += 4) {
    assert.deepStrictEqual([...partBitmap.subarray(i, i + 3)].reverse(), [0x22, 0xaa, 0x44]);
  }
  const jpeg = await client.call('Page.captureScreenshot', { format: 'jpeg', quality: 90 });
  assert.deepStrictEqual(Buffer.from(jpeg.data, 'base64').subarray(0, 2), Buffer.from([0xff, 0xd8]));
  for (const [params, message] of [
    [{ format: 'gif' }, 'Invalid image format'],
    [{ format: 'jpeg', quality: 101 }, 'Quality must be in the range [0..100]'],
    [{ clip: { x: 0, y: 0, width: 0, height: 5 } }, 'Clip rectangle is empty or negative'],
  ]) {
    const { error } = await client.send('Page.captureScreenshot', params);
    assert.strictEqual(error && error.message, message);
  }
}

async function input(client) {
  const [x, y, width, height] = (await client.call('Runtime.evaluate', {
    expression: '(r => [r.left, r.top, r.width, r.height])(' +
      'document.getElementById("go").getBoundingClientRect())',
    returnByValue: true,
  })).result.value;
  assert.deepStrictEqual([x, y, width, height], [20, 150, 120, 40]);
  const point = { x: x + width / 2, y: y + height / 2 };
  await client.call('Input.dispatchMouseEvent', { type: 'mouseMoved', ...point });
  await client.call('Input.dispatchMouseEvent',
    { type: 'mousePressed', button: 'left', clickCount: 1, ...point });
  await client.call('Input.dispatchMouseEvent',
    { type: 'mouseReleased', button: 'left', clickCount: 1, ...point });
  // Answered once the page has handled them: the click is already there.
  const clicked = await client.call('Runtime.evaluate',
    { expression: 'window.clicks + ":" + document.getElementById("go").textContent' });
  assert.strictEqual(clicked.result.value, '1:clicked');

  // A click beside the button clicks nothing.
  for (const type of ['mousePressed', 'mouseReleased']) {
    await client.call('Input.dispatchMouseEvent',
      { type, button: 'left', clickCount: 1, x: x + width + 30, y: point.y });
  }
  assert.strictEqual((await client.call('Runtime.evaluate', { expression: 'window.clicks' })).result.value, 1);

  await client.call('Runtime.evaluate', { expression: 'document.getElementById("field").focus()' });
  for (const [key, code] of [['h', 72], ['i', 73]]) {
    await client.call('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, windowsVirtualKeyCode: code });
    await client.call('Input.dispatchKeyEvent', { type: 'keyUp', key, windowsVirtualKeyCode: code });
  }
  await client.call('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Backspace', windowsVirtualKeyCode: 8 });
  await client.call('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Backspace', windowsVirtualKeyCode: 8 });
  const typed = await client.call('Runtime.evaluate', { expression: 'document.getElementById("field").value' });
  assert.strictEqual(typed.result.value, 'h');

  for (const [method, params, message] of [
    ['Input.dispatchMouseEvent', { type: 'mouseFlung', x: 1, y: 1 }, 'Unknown mouse event type: mouseFlung'],
    ['Input.dispatchMouseEvent', { type: 'mousePressed' }, 'Invalid parameters: type, x and y are required'],
    ['Input.dispatchMouseEvent', { type: 'mousePressed', x: 1, y: 1, button: 'thumb' }, 'Unknown mouse button: thumb'],
    ['Input.dispatchKeyEvent', { type: 'keyTwist' }, 'Unknown key event type: keyTwist'],
  ]) {
    const { error } = await client.send(method, params);
    assert.strictEqual(error && error.message, message);
  }
}

async function pageDomain(client, win) {
  await client.call('Page.enable');
  const { frameTree } = await client.call('Page.getFrameTree');
  assert.strictEqual(frameTree.frame.url, win.webContents.getURL());
  const from = client.events.length;
  const { frameId } = await client.call('Page.navigate', { url: win.webContents.getURL() + '?again' });
  assert.strictEqual(frameId, frameTree.frame.id);
  const navigated = await client.waitFor((m) => m.method === 'Page.frameNavigated', 'the navigation', from);
  assert.match(navigated.params.frame.url, /page\.html\?again$/);
  const content = await client.waitFor((m) => m.method === 'Page.domContentEventFired', 'DOMContentLoaded', from);
  const load = await client.waitFor((m) => m.method === 'Page.loadEventFired', 'load', from);
  assert.ok(client.events.indexOf(navigated) < client.events.indexOf(content));
  assert.ok(client.events.indexOf(content) < client.events.indexOf(load));
  assert.strictEqual((await client.call('Runtime.evaluate', { expression: 'location.search' })).result.value,
    '?again');
  const { error } = await client.send('Page.navigate', { url: 'not a url' });
  assert.strictEqual(error.message, 'Cannot navigate to invalid URL');

  // Device metrics: the page is laid out at the size asked for, and back.
  const width = () => client.call('Runtime.evaluate', { expression: 'innerWidth + "x" + innerHeight' });
  const before = (await width()).result.value;
  await client.call('Emulation.setDeviceMetricsOverride',
    { width: 320, height: 240, deviceScaleFactor: 1, mobile: false });
  await waitFor(async () => (await width()).result.value === '320x240', 'the emulated size');
  await client.call('Emulation.clearDeviceMetricsOverride');
  await waitFor(async () => (await width()).result.value === before, 'the size to come back');
  const tooWide = await client.send('Emulation.setDeviceMetricsOverride',
    { width: 100000, height: 10, deviceScaleFactor: 1, mobile: false });
  assert.strictEqual(tooWide.error.message,
    'Width and height values must be positive, not greater than 16384');
  await client.call('Page.disable');
}

async function network(client) {
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      if (req.url === '/') {
        res.setHeader('Content-Type', 'text/html');
        res.end('<title>served</title><p>loads from here</p>');
        return;
      }
      res.setHeader('Content-Type', 'application/json');
      res.setHeader('X-Served-By', 'the test');
      res.end(JSON.stringify({ got: body }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const url = `${origin}/data.json`;
  // Loads of the page's own origin.
  const navFrom = client.events.length;
  await client.call('Page.enable');
  await client.call('Page.navigate', { url: `${origin}/` });
  await client.waitFor((m) => m.method === 'Page.loadEventFired', 'the served page', navFrom);
  await client.call('Page.disable');
  await client.call('Network.enable');
  const from = client.events.length;
  const fetched = await client.call('Runtime.evaluate', {
    expression: `fetch(${JSON.stringify(url)}, { method: 'POST', body: 'hello' })` +
      '.then((r) => r.text())',
    awaitPromise: true,
  });
  assert.strictEqual(fetched.result.value, '{"got":"hello"}');
  const sent = await client.waitFor((m) => m.method === 'Network.requestWillBeSent' &&
    m.params.request.url === url, 'the request', from);
  assert.strictEqual(sent.params.request.method, 'POST');
  assert.strictEqual(sent.params.request.postData, 'hello');
  const { requestId } = sent.params;
  const received = await client.waitFor((m) => m.method === 'Network.responseReceived' &&
    m.params.requestId === requestId, 'the response', from);
  assert.strictEqual(received.params.response.status, 200);
  assert.strictEqual(received.params.response.mimeType, 'application/json');
  assert.strictEqual(received.params.response.headers['x-served-by'] ||
    received.params.response.headers['X-Served-By'], 'the test');
  const finished = await client.waitFor((m) => m.method === 'Network.loadingFinished' &&
    m.params.requestId === requestId, 'the end of the load', from);
  assert.strictEqual(finished.params.encodedDataLength, '{"got":"hello"}'.length);
  assert.ok(client.events.indexOf(sent) < client.events.indexOf(received));
  assert.ok(client.events.indexOf(received) < client.events.indexOf(finished));

  // A load that fails says why.
  server.close();
  await new Promise((resolve) => server.on('close', resolve));
  const failFrom = client.events.length;
  await client.call('Runtime.evaluate', {
    expression: `fetch(${JSON.stringify(url)}).catch(() => 'failed')`, awaitPromise: true,
  });
  const failed = await client.waitFor((m) => m.method === 'Network.loadingFailed',
    'the failed load', failFrom);
  assert.match(failed.params.errorText, /^net::ERR_/);

  // Disabled: loads go unreported.
  await client.call('Network.disable');
  const quietFrom = client.events.length;
  await client.call('Runtime.evaluate', {
    expression: `fetch(${JSON.stringify(url)}).catch(() => 'failed')`, awaitPromise: true,
  });
  assert.ok(!client.events.slice(quietFrom).some((m) => m.method && m.method.startsWith('Network.')));
}

async function browserTarget(port, pageEntry) {
  const { browserPath } = activePort(app.getPath('userData'));
  const browser = await connectWebSocket(`ws://127.0.0.1:${port}${browserPath}`);
  const { targetInfos } = await browser.call('Target.getTargets');
  const page = targetInfos.find((t) => t.targetId === pageEntry.id);
  assert.strictEqual(page.type, 'page');
  assert.strictEqual(page.title, 'Protocol fixture');
  const { sessionId } = await browser.call('Target.attachToTarget',
    { targetId: pageEntry.id, flatten: true });
  const answer = await browser.send('Runtime.evaluate', { expression: '2 ** 10' }, sessionId);
  assert.strictEqual(answer.sessionId, sessionId);
  assert.strictEqual(answer.result.result.value, 1024);
  const wrong = await browser.send('Runtime.evaluate', { expression: '1' }, 'no-such-session');
  assert.strictEqual(wrong.error.message, 'Session with given id not found.');
  await browser.call('Target.detachFromTarget', { sessionId });
  await browser.waitFor((m) => m.method === 'Target.detachedFromTarget', 'the detach');
  const after = await browser.send('Runtime.evaluate', { expression: '1' }, sessionId);
  assert.strictEqual(after.error.message, 'Session with given id not found.');
  const version = await browser.call('Browser.getVersion');
  assert.strictEqual(version.protocolVersion, '1.3');
  browser.socket.close();

  // A WebSocket to a target that does not exist is closed at once, and so
  // is one that a page of another site opens.
  const stray = await connectWebSocket(`ws://127.0.0.1:${port}/devtools/page/NOPE`);
  assert.strictEqual(await withTimeout(stray.closed, 'the stray socket to close'), 1008);
  const pageUrl = `ws://127.0.0.1:${port}/devtools/page/${pageEntry.id}`;
  const foreign = await connectWebSocket(pageUrl, { origin: 'https://attacker.example' });
  assert.strictEqual(await withTimeout(foreign.closed, 'the foreign socket to close'), 1008);
  const local = await connectWebSocket(pageUrl, { origin: `http://127.0.0.1:${port}` });
  assert.strictEqual((await local.call('Runtime.evaluate', { expression: '"local"' })).result.value,
    'local');
  local.socket.close();
}

// A child started with a switch, its stdout gathered.
function startChild(args, stdio = ['ignore', 'pipe', 'inherit']) {
  const userData = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP || os.tmpdir(), 'child-'));
  const child = spawn(process.env.KESTRUNE_EXE,
    [`--user-data-dir=${userData}`, ...args, path.join(__dirname, 'child')], { stdio });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  child.userData = userData;
  return child;
}

async function pipeTransport() {
  const child = startChild(['--remote-debugging-pipe'],
    ['pipe', 'pipe', 'inherit', 'pipe', 'pipe']);
  const client = connectPipe(child.stdio[4], child.stdio[3]);
  const version = await client.call('Browser.getVersion');
  assert.match(version.product, /^Kestrune\//);
  await waitFor(() => child.output.includes('ready'), 'the child to be ready');
  const { targetInfos } = await client.call('Target.getTargets');
  assert.deepStrictEqual(targetInfos, []);
  // Browser.close quits as app.quit does, with no answer.
  client.sendRaw(JSON.stringify({ id: 1000, method: 'Browser.close' }));
  assert.strictEqual(await withTimeout(child.exited, 'the child to quit'), 0);
  assert.strictEqual(child.output, 'ready\nbefore-quit\nwill-quit\n');
  assert.ok(!client.events.some((m) => m.id === 1000));
  assert.ok(!fs.existsSync(path.join(child.userData, 'DevToolsActivePort')),
    'no server with the pipe');
}

async function portSwitchValues() {
  // Out of range or not a number: the system picks the port.
  for (const value of ['65535', 'abc']) {
    const child = startChild([`--remote-debugging-port=${value}`]);
    await waitFor(() => child.output.includes('ready'), 'the child to be ready');
    const { port } = activePort(child.userData);
    assert.ok(port > 0 && port !== 65535, `${value} gave ${port}`);
    const version = JSON.parse((await get(port, '/json/version')).body);
    assert.strictEqual(version['Protocol-Version'], '1.3');
    child.kill('SIGTERM');
    await child.exited;
  }
}

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  await win.loadFile(path.join(__dirname, 'pages', 'page.html'));
  const { port } = activePort(app.getPath('userData'));
  const entry = await listing(port, win);
  const client = await connectWebSocket(entry.webSocketDebuggerUrl);
  await malformedMessages(client);
  await evaluation(client);
  await consoleEvents(client);
  await breakpoints(client);
  await documentTree(client);
  await frontEndStart(client, entry);
  await screenshots(client, win);
  await input(client);
  await pageDomain(client, win);
  await browserTarget(port, entry);
  await network(client);
  client.socket.close();
  await pipeTransport();
  await portSwitchValues();
});

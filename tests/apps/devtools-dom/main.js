'use strict';

// The DOM domain following the page as the Elements tree needs it: nodes
// found by a query or by backend id pushed to the front end with their
// ancestors' children, the page's changes told as events on the nodes
// the front end has, and nodes handed to the console ($0, resolveNode).
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');
const { connectWebSocket } = require('../support/cdp');

app.commandLine.appendSwitch('remote-debugging-port', '0');

const kPage = `data:text/html,<title>DOM fixture</title><script>console.log("logged before", 42)</script><body><div id="outer"><section>
<p id="deep" class="a">deep text</p></section></div><ul id="list"><li>one</li><li>two</li></ul></body>`;

async function pageClient() {
  const [port] = fs.readFileSync(path.join(app.getPath('userData'), 'DevToolsActivePort'),
    'utf8').split('\n');
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const entry = list.find((t) => t.title === 'DOM fixture');
  assert.ok(entry, 'the page is listed');
  return connectWebSocket(entry.webSocketDebuggerUrl);
}

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  await win.loadURL(kPage);
  const client = await pageClient();
  const evaluate = async (expression) =>
    (await client.call('Runtime.evaluate', { expression })).result.value;
  // What the page logged before any client came is told on enabling.
  await client.call('Runtime.enable');
  const early = await client.waitFor((m) => m.method === 'Runtime.consoleAPICalled', 'the early log', 0);
  assert.deepStrictEqual(early.params.args.map((a) => a.value), ['logged before', 42]);
  await client.call('DOM.enable');
  const { root } = await client.call('DOM.getDocument');
  const html = root.children.find((n) => n.nodeType === 1);

  // A node deep in the tree: each ancestor's children come first, from
  // the top, so that the front end can place it.
  let at = client.events.length;
  const { nodeId: deep } = await client.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#deep' });
  const pushed = client.events.slice(at).filter((m) => m.method === 'DOM.setChildNodes');
  assert.deepStrictEqual(pushed.map((m) => m.params.nodes.map((n) => n.nodeName)),
    [['HEAD', 'BODY'], ['DIV', 'UL'], ['SECTION'], ['P']]);
  assert.strictEqual(pushed[0].params.parentId, html.nodeId);
  assert.strictEqual(pushed[3].params.nodes[0].nodeId, deep);
  // Known nodes are not sent again; unknown or removed ids give 0.
  at = client.events.length;
  const { nodeIds } = await client.call('DOM.pushNodesByBackendIdsToFrontend',
    { backendNodeIds: [deep, 999999] });
  assert.deepStrictEqual(nodeIds, [deep, 0]);
  assert.strictEqual(client.events.slice(at).filter((m) => m.method === 'DOM.setChildNodes').length, 0);
  const list = pushed[1].params.nodes[1];

  // Changes of the page become events on the nodes the front end has.
  const next = async (method, predicate = () => true) =>
    client.waitFor((m) => m.method === method && predicate(m.params), method, at);
  at = client.events.length;
  await evaluate(`document.getElementById('deep').setAttribute('title', 'new');
    document.getElementById('deep').removeAttribute('class'); 1`);
  assert.deepStrictEqual((await next('DOM.attributeModified')).params,
    { nodeId: deep, name: 'title', value: 'new' });
  assert.deepStrictEqual((await next('DOM.attributeRemoved')).params, { nodeId: deep, name: 'class' });

  // The list's children are not shown yet: only their count is told.
  at = client.events.length;
  await evaluate(`document.getElementById('list').append(document.createElement('li')); 1`);
  assert.deepStrictEqual((await next('DOM.childNodeCountUpdated')).params,
    { nodeId: list.nodeId, childNodeCount: 3 });

  // Inside a shown list: inserted after its previous sibling, removed.
  at = client.events.length;
  await evaluate(`const s = document.querySelector('section');
    const b = document.createElement('b'); b.textContent = 'bold';
    s.insertBefore(b, document.getElementById('deep')); s.appendChild(document.createElement('i')); 1`);
  const inserted = [await next('DOM.childNodeInserted', (p) => p.node.nodeName === 'B'),
    await next('DOM.childNodeInserted', (p) => p.node.nodeName === 'I')];
  assert.strictEqual(inserted[0].params.previousNodeId, 0);
  assert.strictEqual(inserted[1].params.previousNodeId, deep);
  assert.strictEqual(inserted[0].params.node.childNodeCount, 1);
  at = client.events.length;
  await evaluate(`document.getElementById('deep').remove(); 1`);
  assert.strictEqual((await next('DOM.childNodeRemoved')).params.nodeId, deep);
  assert.deepStrictEqual(
    (await client.call('DOM.pushNodesByBackendIdsToFrontend', { backendNodeIds: [deep] })).nodeIds, [0]);

  // Text changes of a shown text node.
  const bold = inserted[0].params.node;
  at = client.events.length;
  await client.call('DOM.requestChildNodes', { nodeId: bold.nodeId });
  await evaluate(`document.querySelector('b').firstChild.data = 'changed'; 1`);
  const text = await next('DOM.characterDataModified');
  assert.strictEqual(text.params.characterData, 'changed');
  // The agent's own edits are told too.
  at = client.events.length;
  await client.call('DOM.setAttributeValue', { nodeId: bold.nodeId, name: 'lang', value: 'en' });
  assert.deepStrictEqual((await next('DOM.attributeModified')).params,
    { nodeId: bold.nodeId, name: 'lang', value: 'en' });

  // The console's $0 and the node as a script object.
  await client.call('DOM.setInspectedNode', { nodeId: bold.nodeId });
  const dollar = await client.call('Runtime.evaluate',
    { expression: '$0.textContent', includeCommandLineAPI: true });
  assert.strictEqual(dollar.result.value, 'changed');
  const { object } = await client.call('DOM.resolveNode', { nodeId: bold.nodeId, objectGroup: 'g' });
  assert.strictEqual(object.className, 'HTMLElement');
  assert.strictEqual(object.subtype, 'node');
  const called = await client.call('Runtime.callFunctionOn', {
    objectId: object.objectId, functionDeclaration: 'function () { return this.tagName; }',
  });
  assert.strictEqual(called.result.value, 'B');
  // The name the node waited under is gone from the page.
  assert.strictEqual(await evaluate(
    'Object.getOwnPropertyNames(globalThis).filter((n) => n.startsWith("__resolved")).length'), 0);
  for (const [method, params, message] of [
    ['DOM.resolveNode', { nodeId: 999999 }, 'Could not find node with given id'],
    ['DOM.setInspectedNode', {}, 'Either nodeId or backendNodeId must be specified'],
    ['DOM.resolveNode', { nodeId: deep }, 'Node with given id does not belong to the document'],
  ]) {
    const { error } = await client.send(method, params);
    assert.strictEqual(error && error.message, message, `${method} ${JSON.stringify(params)}`);
  }
  client.socket.close();
  win.destroy();
});

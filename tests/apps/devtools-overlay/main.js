'use strict';

// The DevTools highlight over the page: an element's content, padding,
// border and margin boxes painted in the colours asked for, gone again
// when hidden, and inspect mode, where the pointer highlights what it is
// over and a press picks that element without the page seeing the mouse.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app, BrowserWindow, nativeImage } = require('kestrune');
const { runWhenReady, waitFor } = require('../support/gui');
const { connectWebSocket } = require('../support/cdp');

app.commandLine.appendSwitch('remote-debugging-port', '0');

// The box: margin 10, border 5, padding 10, content 40 x 20, at 20,20.
const kPage = 'data:text/html,' + encodeURIComponent('<title>Overlay fixture</title><style>body{margin:0;background:white}' +
  '#box{position:absolute;left:10px;top:10px;margin:10px;border:5px solid white;padding:10px;' +
  'width:40px;height:20px;background:white}</style><body><div id=box></div>' +
  '<script>window.downs = 0; addEventListener("mousedown", () => window.downs++);</script></body>');

const kColors = {
  contentColor: { r: 255, g: 0, b: 0 },
  paddingColor: { r: 0, g: 255, b: 0 },
  borderColor: { r: 0, g: 0, b: 255 },
  marginColor: { r: 255, g: 255, b: 0 },
};
// A point in each ring, from the box's outer corner inwards, and outside.
const kPoints = [
  { at: [15, 40], rgb: [255, 255, 0] }, // margin
  { at: [22, 40], rgb: [0, 0, 255] }, // border
  { at: [30, 40], rgb: [0, 255, 0] }, // padding
  { at: [70, 50], rgb: [255, 0, 0] }, // content
  { at: [5, 5], rgb: [255, 255, 255] }, // page
];

async function pageClient() {
  const [port] = fs.readFileSync(path.join(app.getPath('userData'), 'DevToolsActivePort'),
    'utf8').split('\n');
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const entry = list.find((t) => t.title === 'Overlay fixture');
  return connectWebSocket(entry.webSocketDebuggerUrl);
}

async function pixels(client) {
  const { data } = await client.call('Page.captureScreenshot', { format: 'png' });
  const image = nativeImage.createFromBuffer(Buffer.from(data, 'base64'));
  const { width } = image.getSize();
  const bitmap = image.toBitmap();
  return (x, y) => [...bitmap.subarray((y * width + x) * 4, (y * width + x) * 4 + 3)].reverse();
}

// The page's next frames show the highlight (or none): screenshots are
// of the last frame, which may come a little after the command's answer.
async function expectHighlight(client, shown) {
  let wrong = '';
  await waitFor(async () => {
    const at = await pixels(client);
    wrong = '';
    for (const { at: [x, y], rgb } of kPoints) {
      const want = shown ? rgb : [255, 255, 255];
      if (at(x, y).join() !== want.join()) wrong += ` ${x},${y}: ${at(x, y)} not ${want}`;
    }
    return wrong === '';
  }, `${shown ? 'the' : 'no'} highlight`).catch((error) => {
    throw new Error(`${error.message}:${wrong}`);
  });
}

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 300, height: 200, show: true });
  await win.loadURL(kPage);
  const client = await pageClient();
  const evaluate = async (expression) =>
    (await client.call('Runtime.evaluate', { expression })).result.value;
  const { root } = await client.call('DOM.getDocument');
  const { nodeId } = await client.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#box' });

  const { model } = await client.call('DOM.getBoxModel', { nodeId });
  assert.deepStrictEqual(model.margin, [10, 10, 100, 10, 100, 80, 10, 80]);
  assert.deepStrictEqual(model.border, [20, 20, 90, 20, 90, 70, 20, 70]);
  assert.deepStrictEqual(model.padding, [25, 25, 85, 25, 85, 65, 25, 65]);
  assert.deepStrictEqual(model.content, [35, 35, 75, 35, 75, 55, 35, 55]);

  await expectHighlight(client, false);
  await client.call('Overlay.highlightNode', { nodeId, highlightConfig: kColors });
  await expectHighlight(client, true);
  await client.call('Overlay.hideHighlight');
  await expectHighlight(client, false);

  // Inspect mode: hovering highlights, a press picks; the page sees none.
  await client.call('Overlay.setInspectMode', { mode: 'searchForNode', highlightConfig: kColors });
  const mouse = (type, x, y) => client.call('Input.dispatchMouseEvent',
    { type, x, y, button: type === 'mouseMoved' ? 'none' : 'left', clickCount: 1 });
  await mouse('mouseMoved', 50, 50);
  await expectHighlight(client, true);
  const from = client.events.length;
  await mouse('mousePressed', 50, 50);
  await mouse('mouseReleased', 50, 50);
  const picked = await client.waitFor((m) => m.method === 'Overlay.inspectNodeRequested', 'the pick', from);
  assert.strictEqual(picked.params.backendNodeId, nodeId);
  assert.strictEqual(await evaluate('window.downs'), 0);
  // Beside the box the pointer is over the body, whose content box is
  // all of the page: the box's rings are gone under it.
  await mouse('mouseMoved', 5, 5);
  await waitFor(async () => {
    const at = await pixels(client);
    return [[5, 5], [15, 40], [22, 40]].every(([x, y]) => at(x, y).join() === '255,0,0');
  }, 'the body highlighted');

  // Out of inspect mode the page has its mouse again.
  await client.call('Overlay.setInspectMode', { mode: 'none' });
  await mouse('mousePressed', 50, 50);
  await mouse('mouseReleased', 50, 50);
  await waitFor(async () => (await evaluate('window.downs')) === 1, 'the page\'s mousedown');

  const { error } = await client.send('Overlay.highlightNode', { nodeId: 424242, highlightConfig: kColors });
  assert.strictEqual(error.message, 'Could not find node with given id');
  client.socket.close();
  win.destroy();
});

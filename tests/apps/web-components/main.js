'use strict';

// A page made of a real, unmodified web-component library (a colour picker
// built of custom elements with shadow trees, :host rules and parts), in
// the page and in an iframe: its boxes are where the library's styles put
// them.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const library = path.join(__dirname, '..', '..', 'fixtures', 'web', 'node_modules',
  'vanilla-colorful', 'package.json');

// The boxes of the picker's parts, [left, top, width, height] in the
// viewport of the document that holds it.
const kBoxes = `(doc, id) => {
  const picker = doc.getElementById(id);
  const box = (el) => {
    const r = el.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map(Math.round);
  };
  const part = (name) => box(picker.shadowRoot.querySelector('[part=' + name + ']'));
  return {
    host: box(picker),
    saturation: part('saturation'),
    hue: part('hue'),
  };
}`;

runWhenReady(async () => {
  assert.ok(fs.existsSync(library), `${library} is missing: run tools/setup`);
  const win = new BrowserWindow({ show: true, width: 500, height: 500 });
  try {
    await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'picker.html')), 'the page');
    const contents = win.webContents;
    const ready = `(() => {
      const inner = document.getElementById('frame').contentDocument;
      return !!(document.getElementById('picker').shadowRoot &&
                inner && inner.getElementById('inner') && inner.getElementById('inner').shadowRoot);
    })()`;
    let upgraded = false;
    await waitFor(() => {
      contents.mainFrame.executeJavaScript(ready).then((yes) => { upgraded = yes; }, () => {});
      return upgraded;
    }, 'the pickers to be defined');
    const boxes = await withTimeout(contents.mainFrame.executeJavaScript(`(() => {
      const boxes = ${kBoxes};
      return { page: boxes(document, 'picker'),
               frame: boxes(document.getElementById('frame').contentDocument, 'inner') };
    })()`), 'the boxes');
    // 200 x 200, a column: the saturation area takes what the 24px hue bar
    // leaves. Inside the iframe the same, in its own viewport.
    assert.deepStrictEqual(boxes, {
      page: { host: [0, 0, 200, 200], saturation: [0, 0, 200, 176], hue: [0, 176, 200, 24] },
      frame: { host: [0, 12, 200, 200], saturation: [0, 12, 200, 176], hue: [0, 188, 200, 24] },
    });

    // Slots named and filled through the element properties (as widget
    // libraries build them) show what is assigned to them.
    const slotted = await withTimeout(contents.mainFrame.executeJavaScript(`(() => {
      const host = document.createElement('div');
      host.style.cssText = 'position:absolute;left:0;top:300px;width:120px;height:80px';
      document.body.appendChild(host);
      const inner = document.createElement('div');
      inner.style.cssText = 'display:flex;flex-direction:column;height:100%';
      for (const name of ['main', 'side']) {
        const slot = document.createElement('slot');
        slot.name = name;
        slot.textContent = 'fallback ' + name;
        inner.appendChild(slot);
      }
      host.attachShadow({ mode: 'open' }).appendChild(inner);
      const child = document.createElement('div');
      child.style.cssText = 'flex:auto';
      child.slot = 'main';
      host.appendChild(child);
      const r = child.getBoundingClientRect();
      return { name: inner.firstChild.name, attribute: inner.firstChild.getAttribute('name'),
               slot: child.getAttribute('slot'), box: [r.left, r.top, r.width, r.height].map(Math.round) };
    })()`), 'the slots');
    assert.strictEqual(slotted.name, 'main');
    assert.strictEqual(slotted.attribute, 'main');
    assert.strictEqual(slotted.slot, 'main');
    assert.deepStrictEqual(slotted.box.slice(0, 3), [0, 300, 120]);
    assert.ok(slotted.box[3] > 40, `the slotted box grows into the column: ${slotted.box}`);
  } finally {
    win.destroy();
  }
});

'use strict';

// Hostile pages nested 100,000 deep, by markup or by script: each loads,
// lays out and paints while its renderer keeps answering. The parser nests
// no deeper than 512 elements (html, body and 511 more); deeper ones
// become siblings at that depth.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor } = require('../support/gui');

const N = 100000;

// On load, after a frame: the page's elements, the ancestors of its last
// one (itself included) and whether it was laid out.
const report = (id) => `<script>
addEventListener('load', () => requestAnimationFrame(() => {
  const all = document.body.getElementsByTagName('*');
  const last = all[all.length - 1];
  let depth = 0;
  for (let e = last; e; e = e.parentElement) depth++;
  const box = last.getBoundingClientRect();
  document.title = 'done ${id} ' + all.length + ' ' + depth + ' ' + (box.width >= 0);
}));
</script>`;

// [what, repeated N times, elements it makes]
const parsed = [
  ['div', '<div>', N],
  // Formatting elements: the parser reconstructs and compares them.
  ['b', '<b>', N],
  ['span with text', '<span>x', N],
  ['unclosed p and div', '<p><div>', 2 * N],
  // table, tbody, tr, td: each table laid out again per layout of its cell.
  ['table cells', '<table><tr><td>', 4 * N],
  ['flex containers', '<div style="display:flex">', N],
  ['svg', '<svg><g>', 2 * N],
  ['custom elements', '<my-el>', N],
];

// Built by script, far deeper than any parse makes it.
const scripted = `<script>
addEventListener('load', () => {
  const root = document.createElement('div');
  document.body.append(root);
  let node = root;
  for (let i = 1; i < ${N}; i++) node = node.appendChild(document.createElement('div'));
  node.textContent = 'deepest';
  const facts = [
    node.getBoundingClientRect().width >= 0,
    root.contains(node),
    node.closest('body') === document.body,
    root.textContent === 'deepest',
    document.querySelectorAll('div').length === ${N},
    root.cloneNode(true).getElementsByTagName('div').length === ${N - 1},
    document.body.innerHTML.length > ${N * 11},
  ];
  requestAnimationFrame(() => {
    root.remove();
    document.title = 'done scripted ' + facts.join(' ');
  });
});
</script>`;

async function loadsAndAnswers(win, id, file, expected, what) {
  let gone = null;
  let unresponsive = false;
  const onGone = (event, details) => { gone = details.reason; };
  const onHang = () => { unresponsive = true; };
  win.webContents.on('render-process-gone', onGone);
  win.on('unresponsive', onHang);
  win.loadFile(file).catch(() => {});
  try {
    await waitFor(() => gone !== null || unresponsive || win.getTitle().startsWith(`done ${id} `),
      `${what} to load`);
  } finally {
    win.webContents.off('render-process-gone', onGone);
    win.off('unresponsive', onHang);
  }
  assert.strictEqual(gone, null, `${what}: renderer gone`);
  assert.strictEqual(unresponsive, false, `${what}: renderer unresponsive`);
  assert.strictEqual(win.getTitle(), expected, what);
}

runWhenReady(async () => {
  const dir = process.env.KESTRUNE_TEST_TMP;
  const win = new BrowserWindow({ width: 400, height: 300 });
  for (const [index, [what, open, elements]] of parsed.entries()) {
    const file = path.join(dir, `parsed-${index}.html`);
    fs.writeFileSync(file, `<!DOCTYPE html><html><head>${report(index)}</head><body>` +
      open.repeat(N));
    await loadsAndAnswers(win, index, file, `done ${index} ${elements} 513 true`, what);
  }
  const file = path.join(dir, 'scripted.html');
  fs.writeFileSync(file, `<!DOCTYPE html>${scripted}`);
  await loadsAndAnswers(win, 'scripted', file,
    'done scripted true true true true true true true', 'the scripted chain');
  win.destroy();
});

'use strict';

// A page in a window plays a CSS animation, two transitions and a script
// animation on the renderer's own frame clock: each runs to its end with
// its events, leaves the values it should, and animation frame callbacks
// get increasing frame times.
const assert = require('node:assert');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  await withTimeout(win.loadURL(pathToFileURL(path.join(__dirname, 'pages', 'animated.html')).href),
    'the page');
  const run = (script, what) => withTimeout(win.webContents.mainFrame.executeJavaScript(script), what);
  assert.strictEqual(await run('spun', 'the script animation'), 'finished');
  // The CSS animation and the transitions end within a second.
  const deadline = Date.now() + 5000;
  let seen = [];
  while (Date.now() < deadline) {
    seen = await run('seen', 'the events');
    if (seen.filter((e) => e.startsWith('transitionend')).length === 2 &&
        seen.includes('animationend:grow'))
      break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(seen.includes('animationstart:grow'), seen.join());
  assert.ok(seen.includes('animationend:grow'), seen.join());
  for (const property of ['left', 'opacity']) {
    const own = seen.filter((e) => e.endsWith(':' + property));
    assert.deepStrictEqual(own, ['transitionrun:' + property, 'transitionstart:' + property,
      'transitionend:' + property]);
  }
  const values = await run(`(() => {
    const style = (id, p) => getComputedStyle(document.getElementById(id)).getPropertyValue(p);
    return [style('bar', 'width'), style('fade', 'left'), style('fade', 'opacity'),
            style('spin', 'transform'), style('spin', 'opacity'),
            document.getAnimations().length];
  })()`, 'the values');
  assert.deepStrictEqual(values, ['110px', '150px', '0.5', 'matrix(-1, 0, 0, -1, 0, 0)', '0.2', 2]);
  const times = await run('frameTimes', 'the frame times');
  assert.strictEqual(times.length, 10);
  for (let i = 1; i < times.length; i++)
    assert.ok(times[i] > times[i - 1], `frame times go forward: ${times.join()}`);
  win.destroy();
});

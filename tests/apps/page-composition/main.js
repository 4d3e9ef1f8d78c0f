'use strict';

// Text composed with the window's input method (GTK's own, with its
// compose sequences: Ctrl+Shift+U and a code point), with real keys
// through the X server: the page hears compositionstart, an update for
// each step with the field showing what is composed, and compositionend
// with the character committed; plain keys stay plain key events.
const assert = require('node:assert');
const path = require('node:path');
// The desktop's choice of input method, fixed to GTK's own here.
process.env.GTK_IM_MODULE = 'gtk-im-context-simple';
const { openFocusedPage, xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

runWhenReady(async () => {
  const { win, js } = await openFocusedPage(path.join(__dirname, 'page.html'), { width: 300, height: 100 });
  await js('field.focus(); field.setSelectionRange(1, 1)');
  await sleep(100);

  xdotool('key', '--delay', '60', 'ctrl+shift+u', 'e', '9', 'space');
  await waitFor(() => js("log.some((e) => e[0] === 'compositionend')"), 'the composition ended');
  assert.strictEqual(await js('field.value'), 'aéb');
  const log = await js('log');
  const composition = log.filter((e) => e[0].startsWith('composition'));
  assert.deepStrictEqual(composition.map((e) => e.slice(0, 3)), [
    ['compositionstart', 'CompositionEvent', ''],
    ['compositionupdate', 'CompositionEvent', 'u'],
    ['compositionupdate', 'CompositionEvent', 'ue'],
    ['compositionupdate', 'CompositionEvent', 'ue9'],
    ['compositionupdate', 'CompositionEvent', 'é'],
    ['compositionend', 'CompositionEvent', 'é'],
  ]);
  // While composing, the field shows the composed text where the caret
  // was, and its input events say they are composing.
  const inputs = log.filter((e) => e[0] === 'input');
  assert.deepStrictEqual(inputs.map((e) => [e[2], e[3], e[4]]), [
    ['u', true, 'aub'], ['ue', true, 'aueb'], ['ue9', true, 'aue9b'], ['é', true, 'aéb'],
  ]);
  assert.ok(log.findIndex((e) => e[0] === 'compositionend') > log.findIndex((e) => e[4] === 'aéb'));

  // A plain key after it: keydown and input, no composition.
  await js('log.length = 0');
  xdotool('key', 'x');
  await waitFor(() => js("log.some((e) => e[0] === 'input')"), 'the typed key');
  assert.strictEqual(await js('field.value'), 'aéxb');
  assert.deepStrictEqual((await js('log')).map((e) => e[0]), ['keydown', 'beforeinput', 'input']);
  win.destroy();
});

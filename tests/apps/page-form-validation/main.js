'use strict';

// The constraint validation API of form controls in a real page: which
// constraint a value breaks and the message for it, invalid events,
// custom validity, novalidate, and a submission stopped by an invalid
// control, whose message the page shows in a bubble at the control.
const assert = require('node:assert');
const { BrowserWindow } = require('kestrune');
const { sleep, withTimeout, captureWindow, runWhenReadyOnPrivateX } = require('../support/gui');

const FLAGS = ['valueMissing', 'typeMismatch', 'patternMismatch', 'tooLong', 'tooShort',
  'rangeUnderflow', 'rangeOverflow', 'stepMismatch', 'customError'];

// On an X server of its own: the bubble is read back from the screen.
runWhenReadyOnPrivateX(__dirname, async () => {
  const win = new BrowserWindow({ width: 520, height: 320, title: 'validation' });
  await withTimeout(win.loadURL('data:text/html,<body style="margin:20px"><form id="f" action="/x"></form>'), 'the page');
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'threw ' + e.name + ': ' + e.message)`);
  // [control markup, a script run on it (as `c`), expected: broken flags, message, willValidate]
  const rows = [
    ['<input required>', '', 'valueMissing|Please fill out this field.|true'],
    ['<input required value="x">', '', '||true'],
    ['<input type="checkbox" required>', '', 'valueMissing|Please check this box if you want to proceed.|true'],
    ['<select required><option value="">Pick</option><option>A</option></select>', '', 'valueMissing|Please select an item in the list.|true'],
    ['<select required><option value="">Pick</option><option selected>A</option></select>', '', '||true'],
    ['<input type="email" value="not-an-address">', '', 'typeMismatch|Please enter an email address.|true'],
    ['<input type="email" value="a.b+c@example.org">', '', '||true'],
    ['<input type="email" multiple value="a@b.c, d@e">', '', '||true'],
    ['<input type="email" multiple value="a@b.c,,d@e">', '', 'typeMismatch|Please enter an email address.|true'],
    ['<input type="url" value="example.org">', '', 'typeMismatch|Please enter a URL.|true'],
    ['<input type="url" value="https://example.org/a">', '', '||true'],
    ['<input pattern="[0-9]{3}" value="12a">', '', 'patternMismatch|Please match the requested format.|true'],
    ['<input pattern="[0-9]{3}" value="123">', '', '||true'],
    // The pattern matches the whole value.
    ['<input pattern="a|b" value="ab">', '', 'patternMismatch|Please match the requested format.|true'],
    ['<input type="number" min="2" max="10" value="1">', '', 'rangeUnderflow|Value must be greater than or equal to 2.|true'],
    ['<input type="number" min="2" max="10" value="11">', '', 'rangeOverflow|Value must be less than or equal to 10.|true'],
    ['<input type="number" step="0.5" value="1.25">', '',
      'stepMismatch|Please enter a valid value. The two nearest valid values are 1 and 1.5.|true'],
    ['<input type="number" step="any" value="1.25">', '', '||true'],
    // Length limits judge only what the user typed, not a script's value.
    ['<input maxlength="2" value="long">', '', '||true'],
    ['<input value="x">', "c.setCustomValidity('Not like that')", 'customError|Not like that|true'],
    ['<input value="x">', "c.setCustomValidity('Not like that'); c.setCustomValidity('')", '||true'],
    // Controls that are not validated.
    ['<input required disabled>', '', '||false'],
    ['<input required readonly>', '', '||false'],
    ['<input type="hidden" required>', '', '||false'],
    ['<button type="button">b</button>', '', '||false'],
    ['<textarea required></textarea>', '', 'valueMissing|Please fill out this field.|true'],
    ['<input type="file" required>', '', 'valueMissing|Please select a file.|true'],
  ];
  const failures = [];
  for (const [markup, script, expected] of rows) {
    const got = await run(`const f = document.getElementById('f'); f.innerHTML = ${JSON.stringify(markup)};
      const c = f.firstElementChild; ${script};
      const broken = ${JSON.stringify(FLAGS)}.filter((k) => c.validity[k]);
      if (c.validity.valid !== (broken.length === 0)) return 'valid disagrees';
      return [broken.join(), c.validationMessage, c.willValidate].join('|')`);
    if (got !== expected) failures.push(`${markup} ${script}\n  got:      ${got}\n  expected: ${expected}`);
  }
  assert.deepStrictEqual(failures, []);

  // The pseudo-classes follow the value, in selectors and in the cascade;
  // :user-invalid waits for the user's typing.
  assert.strictEqual(await run(`const f = document.getElementById('f');
    f.innerHTML = '<style>input:invalid { color: rgb(255, 0, 0) } input:valid { color: rgb(0, 128, 0) }</style>' +
      '<input type=email value=x id=m><input type=hidden required id=h>';
    const m = document.getElementById('m'), h = document.getElementById('h');
    const state = () => [m.matches(':invalid'), m.matches(':valid'), m.matches(':user-invalid'), getComputedStyle(m).color].join();
    const before = state(); m.value = 'a@b.c'; const after = state();
    return [before, after, f.matches(':valid'), h.matches(':invalid') || h.matches(':valid')].join('|')`),
  'true,false,false,rgb(255, 0, 0)|false,true,false,rgb(0, 128, 0)|true|false');

  // checkValidity and reportValidity fire invalid (cancelable) at each
  // invalid control; the form's answer covers all of them.
  assert.strictEqual(await run(`const f = document.getElementById('f');
    f.innerHTML = '<input required name=a><input type=email value=x name=b><input name=c>';
    const log = []; f.addEventListener('invalid', (e) => log.push(e.target.name + e.cancelable + e.bubbles), true);
    return [f.checkValidity(), f.elements[2].checkValidity(), f.elements[0].checkValidity(), log.join()].join('|')`),
  'false|true|false|atruefalse,btruefalse,atruefalse');

  // Submitting: an invalid control stops it (no submit event); novalidate
  // and formnovalidate let it go.
  assert.strictEqual(await run(`const f = document.getElementById('f');
    f.innerHTML = '<input required name=a><button id=go>go</button><button id=skip formnovalidate>skip</button>';
    const log = []; f.addEventListener('submit', (e) => { e.preventDefault(); log.push('submit:' + (e.submitter && e.submitter.id)); });
    f.addEventListener('invalid', () => log.push('invalid'), true);
    document.getElementById('go').click(); f.requestSubmit();
    document.getElementById('skip').click();
    f.noValidate = true; f.requestSubmit(); f.noValidate = false;
    f.elements[0].value = 'ok'; document.getElementById('go').click();
    return log.join()`), 'invalid,invalid,submit:skip,submit:null,submit:go');

  // The message shows in a bubble under the control: its orange sign is on
  // screen there, and it goes when a listener cancels the invalid event.
  await run(`const f = document.getElementById('f'); f.innerHTML = '<input id=q required>';
    document.getElementById('q').reportValidity()`);
  await sleep(300);
  const orange = (shot, y0, y1) => {
    for (let y = y0; y < y1; y++) {
      for (let x = 0; x < 200; x++) {
        const [r, g, b] = shot.rgb(x, y);
        if (r > 220 && g > 110 && g < 170 && b < 60) return true;
      }
    }
    return false;
  };
  const rect = await run(`const r = document.getElementById('q').getBoundingClientRect(); return [r.top, r.bottom]`);
  let shot = captureWindow('validation');
  // (The window's menu bar, if any, lies above the page.)
  assert.strictEqual(orange(shot, Math.round(rect[1]), Math.round(rect[1]) + 90), true, 'the bubble under the control');
  assert.strictEqual(orange(shot, 0, Math.round(rect[0])), false, 'nothing above it');
  assert.strictEqual(await run('return document.activeElement.id'), 'q');
  await run(`const q = document.getElementById('q'); q.blur(); q.addEventListener('invalid', (e) => e.preventDefault());
    q.reportValidity()`);
  await sleep(300);
  shot = captureWindow('validation');
  assert.strictEqual(orange(shot, 0, shot.height), false, 'no bubble for a cancelled invalid event');
  win.destroy();
});

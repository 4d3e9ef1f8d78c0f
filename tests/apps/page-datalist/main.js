'use strict';

// A text field's datalist as the suggestion popup under it, read from the
// screen (the popup is a window of its own) on a display of its own:
// typing shows the options holding what is typed, the keys and the mouse
// pick one (the field gets it with input and change events), Escape,
// scrolling, moving the window and navigating close the list, script
// changes show nothing.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { BrowserView, BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout } = require('../support/gui');

const xdotool = (...args) => execFileSync('xdotool', args.map(String)).toString();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The screen's pixels (xwd of the root window): { rgb(x, y) }. Windows of
// more than one visual make xwd write 24-bit pixels, else 32-bit ones.
function screen() {
  const xwd = execFileSync('xwd', ['-silent', '-root'], { maxBuffer: 64 << 20 });
  const field = (i) => xwd.readUInt32BE(i * 4);
  const [headerSize, byteOrder, bitsPerPixel, lineBytes, colors] =
    [0, 7, 11, 12, 19].map(field);
  if (bitsPerPixel !== 24 && bitsPerPixel !== 32)
    throw new Error(`unexpected xwd picture (${bitsPerPixel} bits a pixel)`);
  const bytes = bitsPerPixel / 8;
  const data = headerSize + colors * 12;
  return {
    rgb(x, y) {
      const at = data + y * lineBytes + x * bytes;
      // Red, green and blue from the most significant byte down.
      const [r, g, b] = byteOrder === 0 ? [2, 1, 0] : [bytes - 3, bytes - 2, bytes - 1];
      return [xwd[at + r], xwd[at + g], xwd[at + b]];
    },
  };
}

const distance = (a, b) => a.reduce((sum, channel, i) => sum + Math.abs(channel - b[i]), 0);
const WHITE = [255, 255, 255];

// What the screen shows in the band of `rows` rows of 24 px under the
// field (the popup's top border is the line above the first one): per
// row, its background (read in the 8 px left of the text) and how many
// pixels of the left and the right half stand out from it (text). A row's
// first line is left out: under the last row it is the popup's border.
function rowsUnder(shot, field, rows) {
  const result = [];
  for (let row = 0; row < rows; row++) {
    const top = field.bottom + 1 + row * 24;
    const background = shot.rgb(field.left + 4, top + 12);
    const ink = [0, 0];
    for (let y = top + 1; y < top + 24; y++) {
      for (let x = field.left + 9; x < field.right - 2; x++) {
        if (distance(shot.rgb(x, y), background) > 200)
          ink[x < (field.left + field.right) / 2 ? 0 : 1]++;
      }
    }
    result.push({ background, ink });
  }
  return result;
}

// Rows showing text, and nothing (the page's white) after them.
const showsRows = (rows, count) => rows.every((row, i) => (i < count
  ? row.ink[0] > 10 : row.ink[0] + row.ink[1] === 0 && distance(row.background, WHITE) === 0));

runWhenReady(async () => {
  const win = new BrowserWindow({ x: 100, y: 100, width: 500, height: 400, show: true,
    autoHideMenuBar: true });
  const contents = win.webContents;
  const js = (code) => contents.executeJavaScript(code);
  const page = `data:text/html,<!doctype html><title>datalist</title>
      <style>body{margin:0;background:white;height:3000px}input{position:absolute;left:40px;
      top:40px;width:200px;height:24px;font:16px sans-serif}</style>
      <input id="f" list="fruits"><datalist id="fruits"><option value="Apple">
      <option value="Apricot"><option value="Banana" label="yellow"><option value="Cherry">
      <option value="Apple pie" disabled></datalist>
      <script>window.events = []; const f = document.getElementById('f');
        for (const type of ['input', 'change']) f.addEventListener(type,
          (e) => events.push(type + ':' + e.target.value));</script>`;
  try {
    await withTimeout(contents.loadURL(page), 'the page');
    await sleep(300);
    const content = win.getContentBounds();
    const rect = await js(`(() => { const r = document.getElementById('f').getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom]; })()`);
    const field = { left: Math.round(content.x + rect[0]), top: Math.round(content.y + rect[1]),
      right: Math.round(content.x + rect[2]), bottom: Math.round(content.y + rect[3]) };
    const rowsNow = (count) => rowsUnder(screen(), field, count);
    const click = () => xdotool('mousemove', field.left + 20, field.top + 10, 'click', 1);
    const value = () => js('document.getElementById("f").value');
    const waitRows = (count, what) => waitFor(() => showsRows(rowsNow(count + 1), count), what);

    // The first click focuses the field: no list yet.
    click();
    await waitFor(async () => (await js('document.activeElement.id')) === 'f', 'the focus');
    await sleep(300);
    assert.ok(showsRows(rowsNow(2), 0), 'no list on the first focus');

    // Typing "ap": Apple and Apricot, nothing in a third row.
    xdotool('type', '--delay', 50, 'ap');
    await waitRows(2, 'the two matching suggestions');

    // Down highlights the first row, Down again the second; Return takes
    // it (input and change follow) and the list goes.
    xdotool('key', 'Down');
    await waitFor(() => { const [first, second] = rowsNow(2);
      return distance(first.background, second.background) > 30 && first.ink[0] > 10; },
    'the first row highlighted');
    const highlight = rowsNow(1)[0].background;
    xdotool('key', 'Down');
    await waitFor(() => { const [first, second] = rowsNow(2);
      return distance(second.background, highlight) === 0 &&
        distance(first.background, highlight) > 30; }, 'the second row highlighted');
    xdotool('key', 'Return');
    await waitFor(async () => (await value()) === 'Apricot', 'the chosen suggestion');
    assert.deepStrictEqual((await js('events')).slice(-2), ['input:Apricot', 'change:Apricot']);
    await waitRows(0, 'the list closed');

    // A value set by script shows nothing; a click on the focused field
    // shows every option matching its value (all but the disabled one for
    // an empty field), the label at the right.
    await js(`document.getElementById('f').value = ''; events.length = 0; 0`);
    await sleep(300);
    assert.ok(showsRows(rowsNow(2), 0), 'nothing for a script');
    click();
    await waitRows(4, 'the whole list');
    const rows = rowsNow(4);
    assert.deepStrictEqual(rows.map((row) => row.ink[1] > 10), [false, false, true, false],
      'only Banana has a label (at the right)');

    // Up from no selection goes to the last row; Escape closes the list
    // and the field keeps its value.
    xdotool('key', 'Up');
    await waitFor(() => { const all = rowsNow(4);
      return distance(all[3].background, highlight) === 0; }, 'the last row highlighted');
    xdotool('key', 'Escape');
    await waitRows(0, 'the list closed by Escape');
    assert.strictEqual(await value(), '');
    assert.deepStrictEqual(await js('events'), []);

    // The mouse: the row under the pointer is highlighted, a click takes
    // it.
    click();
    await waitRows(4, 'the list again');
    xdotool('mousemove', field.left + 30, field.bottom + 1 + 24 * 3 + 12);
    await waitFor(() => distance(rowsNow(4)[3].background, highlight) === 0,
      'the row under the pointer highlighted');
    xdotool('click', 1);
    await waitFor(async () => (await value()) === 'Cherry', 'the clicked suggestion');
    await waitRows(0, 'the list closed by the click');
    assert.deepStrictEqual(await js('events'), ['input:Cherry', 'change:Cherry']);

    // The picker indicator: a down arrow drawn at the right end of the
    // field; a click on it opens the list at once, for a field that had
    // no focus, with an empty value (the whole list) or the caret away
    // from the end (the options matching the value).
    const inkIn = (shot, left, right) => {
      let ink = 0;
      for (let y = field.top + 4; y < field.bottom - 4; y++) {
        for (let x = left; x < right; x++) if (distance(shot.rgb(x, y), WHITE) > 300) ink++;
      }
      return ink;
    };
    await js(`document.getElementById('f').value = ''; document.activeElement.blur(); 0`);
    await sleep(200);
    const shot = screen();
    assert.ok(inkIn(shot, field.right - 20, field.right - 3) > 5, 'the indicator is drawn');
    assert.strictEqual(inkIn(shot, field.left + 4, field.right - 24), 0, 'nothing else in the empty field');
    const indicator = () => xdotool('mousemove', field.right - 11, Math.round((field.top + field.bottom) / 2),
      'click', 1);
    indicator();
    await waitRows(4, 'the whole list from the indicator');
    assert.strictEqual(await js('document.activeElement.id'), 'f');
    xdotool('key', 'Escape');
    await waitRows(0, 'the list from the indicator closed');
    await js(`const input = document.getElementById('f'); input.value = 'Ap';
      input.setSelectionRange(0, 0); 0`);
    indicator();
    await waitRows(2, 'the matching options from the indicator');
    xdotool('key', 'Down', 'Return');
    await waitFor(async () => (await value()) === 'Apple', 'the suggestion chosen after the indicator');
    await waitRows(0, 'the list closed after the indicator');

    // When typing shows, keeps or closes the list: [what, value set first,
    // rows after a click on the focused field, [key, rows after it]...]
    // (the empty field shows all five options then).
    await js(`document.getElementById('fruits').append(Object.assign(
      document.createElement('option'), { value: 'q'.repeat(1030) })); 0`);
    const typing = [
      ['typing with the caret away from the end', 'Ap', 2, [['Left', 2], ['p', 0]]],
      ['deleting the last character, then Down', 'A', 3, [['BackSpace', 0], ['Down', 5]]],
      ['values of 1024 and 1025 code units', 'q'.repeat(1023), 1,
        [['End', 1], ['q', 1], ['q', 0]]],
    ];
    for (const [what, start, before, steps] of typing) {
      await js(`document.getElementById('f').value = ${JSON.stringify(start)};
        document.getElementById('f').focus(); 0`);
      click();
      await waitRows(before, `the list before ${what}`);
      for (const [key, rows] of steps) {
        xdotool('key', key);
        await sleep(100);
        await waitRows(rows, `${rows} rows after ${key} (${what})`);
      }
      xdotool('key', 'Escape');
      await waitRows(0, `the list closed after ${what}`);
    }
    await js(`document.getElementById('fruits').lastElementChild.remove(); 0`);

    // Options the page changes while the list is open change the list.
    await js(`document.getElementById('f').value = ''; document.getElementById('f').focus(); 0`);
    xdotool('type', '--delay', 50, 'ap');
    await waitRows(2, 'the list for "ap"');
    const optionChanges = [
      ['an option added', `document.getElementById('fruits').append(Object.assign(
        document.createElement('option'), { value: 'Apex' }))`, 3],
      ['an option disabled', `document.querySelector('option[value=Apricot]').disabled = true`, 2],
      ['an option enabled', `document.querySelector('option[value=Apricot]').disabled = false`, 3],
      ['an option removed', `document.querySelector('option[value=Apex]').remove()`, 2],
    ];
    for (const [what, change, rows] of optionChanges) {
      await js(`${change}; 0`);
      await waitRows(rows, `the list after ${what}`);
    }
    xdotool('key', 'Escape');
    await waitRows(0, 'the list closed after the option changes');

    // A read-only field never shows the list.
    await js(`document.getElementById('f').value = ''; document.getElementById('f').readOnly = true;
      document.getElementById('f').focus(); 0`);
    click();
    await sleep(300);
    xdotool('key', 'Down');
    await sleep(300);
    assert.ok(showsRows(rowsNow(2), 0), 'a list for a read-only field');
    await js(`document.getElementById('f').readOnly = false; 0`);

    // Scrolling the page, a click elsewhere in it, navigating and moving
    // the window close the list.
    const closers = [
      ['a scroll', async () => { await js('window.scrollTo(0, 1); 0'); }],
      ['a click elsewhere', async () => { xdotool('mousemove', field.left + 20,
        field.bottom + 150, 'click', 1); }],
      ['a navigation', async () => { await contents.loadURL(page); }],
      ['a move of the window', async () => {
        const [x, y] = win.getPosition();
        win.setPosition(x + 40, y + 30);
        // The field moves with the window; the list is looked for there.
        await waitFor(() => win.getContentBounds().x === content.x + 40, 'the move');
        Object.assign(field, { left: field.left + 40, right: field.right + 40,
          top: field.top + 30, bottom: field.bottom + 30 });
      }],
    ];
    for (const [what, close] of closers) {
      await js(`window.scrollTo(0, 0); document.getElementById('f').value = '';
        document.getElementById('f').focus(); 0`);
      click();
      await waitRows(4, `the list before ${what}`);
      await close();
      await waitRows(0, `the list closed by ${what}`);
    }

    // A page in a browser view: the list goes under its field, wherever the
    // view lies in the window.
    const view = new BrowserView();
    win.setBrowserView(view);
    view.setBounds({ x: 60, y: 50, width: 300, height: 250 });
    await withTimeout(view.webContents.loadURL(page), 'the page in the view');
    await view.webContents.executeJavaScript(`document.getElementById('f').focus(); 0`);
    const moved = win.getContentBounds();
    const inView = await view.webContents.executeJavaScript(`(() => {
      const r = document.getElementById('f').getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom]; })()`);
    Object.assign(field, { left: Math.round(moved.x + 60 + inView[0]),
      top: Math.round(moved.y + 50 + inView[1]), right: Math.round(moved.x + 60 + inView[2]),
      bottom: Math.round(moved.y + 50 + inView[3]) });
    click();
    await waitRows(4, 'the list under the field of the view');
    xdotool('key', 'Escape');
    await waitRows(0, 'the list of the view closed');
  } finally {
    win.destroy();
  }
});

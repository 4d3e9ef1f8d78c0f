'use strict';

// What the page's delegate reports as the user works the page with the
// real keyboard and mouse: keys offered to the application first (and
// kept from the page when it says so), the context menu's parameters over
// a link, an image, a text field and plain text (and the menu the
// application builds from them), and the link under the pointer.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, Menu, clipboard } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, runWhenReady } = require('../support/gui');

async function until(condition, what) {
  for (let i = 0; i < 300; i++) {
    if (await condition()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, x: 40, y: 40, width: 400, height: 300,
    useContentSize: true });
  win.removeMenu();
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(__dirname, 'pages', 'page.html')), 'the page');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  win.focus();
  await sleep(200);
  const js = (code) => withTimeout(contents.executeJavaScript(code), code.slice(0, 40));
  const { x, y } = win.getContentBounds();
  const centre = async (id) => {
    const rect = await js(`(() => {
      const r = document.getElementById('${id}').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    })()`);
    return [Math.round(x + rect.left + Math.min(rect.width / 2, 20)),
      Math.round(y + rect.top + rect.height / 2)];
  };

  // The link under the pointer.
  const targets = [];
  contents.on('update-target-url', (event, url) => targets.push(url));
  xdotool('mousemove', ...(await centre('plain')));
  await sleep(100);
  xdotool('mousemove', ...(await centre('link')));
  await until(() => targets.length >= 1, 'the link under the pointer');
  xdotool('mousemove', ...(await centre('plain')));
  await until(() => targets.length >= 2, 'the pointer off the link');
  const linkUrl = new URL('target.html?x=1', contents.getURL()).href;
  assert.deepStrictEqual(targets, [linkUrl, '']);

  // Context menus.
  const menus = [];
  contents.on('context-menu', (event, params) => menus.push(params));
  const clicked = [];
  const rightClick = async (id) => {
    const point = await centre(id);
    clicked.push([point[0] - x, point[1] - y]);
    xdotool('mousemove', ...point);
    await sleep(50);
    xdotool('click', '3');
  };
  // Pasting needs something on the clipboard.
  clipboard.writeText('on the clipboard');
  await js('const f = document.getElementById("field"); f.focus(); f.setSelectionRange(0, 4)');
  for (const id of ['link', 'img', 'field', 'guarded', 'plain', 'inner']) await rightClick(id);
  await until(() => menus.length >= 5, 'the context menus');
  await sleep(200);
  // Each where the page's view was clicked, also the one in the frame.
  assert.deepStrictEqual(menus.map((params) => [params.x, params.y]),
    clicked.filter((point, i) => i !== 3));
  const inFrame = menus.pop();
  assert.strictEqual(inFrame.frame, contents.mainFrame.frames[0]);
  assert.strictEqual(inFrame.pageURL, contents.getURL());
  const pick = (params) => ({
    linkURL: params.linkURL, linkText: params.linkText, srcURL: params.srcURL,
    mediaType: params.mediaType, hasImageContents: params.hasImageContents,
    isEditable: params.isEditable, selectionText: params.selectionText,
    titleText: params.titleText, altText: params.altText,
    canCopy: params.editFlags.canCopy, canPaste: params.editFlags.canPaste,
    canCut: params.editFlags.canCut, canSelectAll: params.editFlags.canSelectAll,
    formControlType: params.formControlType, inputFieldType: params.inputFieldType,
  });
  // The guarded paragraph cancelled its contextmenu event: no menu.
  assert.strictEqual(menus.length, 4);
  const [link, image, field, plain] = menus.map(pick);
  assert.deepStrictEqual(
    [link.linkURL, link.linkText, link.mediaType, link.srcURL, link.isEditable,
      link.canPaste, link.canSelectAll, link.formControlType, link.inputFieldType],
    [linkUrl, 'Go there', 'none', '', false, false, true, 'none', 'none']);
  assert.deepStrictEqual(
    [image.mediaType, image.hasImageContents, image.altText, image.titleText,
      image.linkURL, image.isEditable],
    ['image', true, 'a picture', 'its title', '', false]);
  assert.match(image.srcURL, /^data:image\/svg\+xml,/);
  assert.deepStrictEqual(
    [field.isEditable, field.selectionText, field.canCopy, field.canCut, field.canPaste,
      field.formControlType, field.inputFieldType],
    [true, 'some', true, true, true, 'input-text', 'plainText']);
  assert.deepStrictEqual([plain.isEditable, plain.linkURL, plain.mediaType],
    [false, '', 'none']);
  for (const params of menus) {
    assert.ok(Number.isInteger(params.x) && Number.isInteger(params.y));
    assert.strictEqual(params.pageURL, contents.getURL());
    assert.strictEqual(params.frame, contents.mainFrame);
  }

  // The application's menu, built from what the page reported.
  const build = (params) => Menu.buildFromTemplate([
    { label: 'Open Link', enabled: params.linkURL !== '' },
    { label: 'Copy', role: 'copy', enabled: params.editFlags.canCopy },
    { label: 'Paste', role: 'paste', enabled: params.editFlags.canPaste },
    { label: 'Save Image', enabled: params.hasImageContents },
  ]).items.map((item) => item.enabled);
  assert.deepStrictEqual(build(menus[0]), [true, false, false, false]);
  assert.deepStrictEqual(build(menus[1]), [false, false, false, true]);
  assert.deepStrictEqual(build(menus[2]), [false, true, true, false]);

  // Keys offered to the application first: "b" is kept from the page,
  // its key-up too; every other key reaches it.
  const inputs = [];
  contents.on('before-input-event', (event, input) => {
    inputs.push(input);
    if (input.key === 'b') event.preventDefault();
  });
  await js('const g = document.getElementById("field"); g.value = ""; g.focus(); ' +
    'window.pageKeys = []; addEventListener("keydown", (e) => pageKeys.push(e.key))');
  xdotool('type', '--delay', '30', 'abc');
  await until(async () => await js('document.getElementById("field").value') === 'ac',
    'the typed text without b');
  await until(() => inputs.filter((i) => i.type === 'keyUp').length >= 3, 'the key-ups');
  assert.deepStrictEqual(await js('pageKeys'), ['a', 'c']);
  const a = inputs.find((i) => i.key === 'a' && i.type === 'keyDown');
  assert.deepStrictEqual(
    [a.code, a.shift, a.control, a.alt, a.meta, a.isAutoRepeat, a.isComposing],
    ['KeyA', false, false, false, false, false, false]);
  assert.deepStrictEqual(inputs.map((i) => `${i.type}:${i.key}`),
    ['keyDown:a', 'keyUp:a', 'keyDown:b', 'keyUp:b', 'keyDown:c', 'keyUp:c']);
  xdotool('key', 'shift+d');
  await until(async () => await js('document.getElementById("field").value') === 'acD',
    'a capital');
  const d = inputs.find((i) => i.key === 'D');
  assert.strictEqual(d.shift, true);
  assert.ok(d.modifiers.includes('shift'));
  win.destroy();
});

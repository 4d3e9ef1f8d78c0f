'use strict';

// Pages laid over a window's content: BrowserView objects attached to,
// moved between and detached from windows, resized with them (edges kept,
// proportions kept, zero sizes kept), and drawn where their bounds say; a
// WebContentsView as a window's content.
const assert = require('node:assert');
const { BaseWindow, BrowserView, View, WebContentsView } = require('kestrune');
const { waitFor, sleep, nextEvent, withTimeout, runWhenReady } = require('../support/gui');
const { expectPixels, grabScreen } = require('../support/pixels');

// Before the application is ready no page can be made.
assert.throws(() => new BrowserView(),
  { name: 'Error', message: 'Cannot create BrowserView before app is ready' });


// Resizes the content of `win` and waits until the window reports it.
async function resizeContent(win, width, height) {
  win.setContentSize(width, height);
  await waitFor(() => {
    const [w, h] = win.getContentSize();
    return w === width && h === height;
  }, `content size ${width}x${height}`);
  await sleep(100);
}

const BLUE = [0x33, 0x66, 0xcc];
// A page that has not loaded anything shows white.
const WHITE = [255, 255, 255];

function newWindow(options = {}) {
  const win = new BaseWindow({ show: false, x: 40, y: 60, width: 400, height: 300,
    useContentSize: true, ...options });
  win.removeMenu();
  win.setContentView(new View());
  win.setBackgroundColor('#3366cc');
  return win;
}

runWhenReady(async () => {
  // The constructor and its methods refuse what they cannot use.
  assert.ok(BrowserView() instanceof BrowserView, 'a call without new makes one too');
  const view = new BrowserView({ webPreferences: 5 });
  assert.strictEqual(typeof view.webContents, 'object');
  assert.notStrictEqual(view.webContents, null);
  assert.throws(() => view.setAutoResize(5), { name: 'TypeError', message: /^Error processing argument/ });
  assert.throws(() => view.setBounds({ x: 1, y: 2, width: 3 }), { name: 'TypeError' });
  assert.throws(() => BrowserView.prototype.getBounds.call(new View()),
    { name: 'TypeError', message: /^Illegal invocation/ });
  view.setBounds({ x: 20, y: 30, width: 100, height: 60 });
  assert.deepStrictEqual(view.getBounds(), { x: 20, y: 30, width: 100, height: 60 });

  // Attached, the page draws at its bounds over the window's content.
  const win = newWindow();
  win.setBrowserView(view);
  win.show();
  await waitFor(() => win.isVisible(), 'window shown');
  await resizeContent(win, 400, 300);
  assert.strictEqual(win.getBrowserView(), view);
  assert.deepStrictEqual(view.getBounds(), { x: 20, y: 30, width: 100, height: 60 });
  await expectPixels(win, 'attached', [[25, 35], [115, 85], [15, 35], [125, 35], [25, 95]],
    [WHITE, WHITE, BLUE, BLUE, BLUE]);

  // Width and height keep the distances to the right and bottom edges.
  view.setAutoResize({ width: true, height: true });
  await resizeContent(win, 500, 360);
  assert.deepStrictEqual(view.getBounds(), { x: 20, y: 30, width: 200, height: 120 });
  await expectPixels(win, 'grown', [[215, 145], [225, 145], [215, 155]], [WHITE, BLUE, BLUE]);

  // Horizontal keeps x and width proportional to the window's width,
  // measured at the first resize after the bounds were set; a view at x 0
  // stays there, one of width 0 keeps width 0.
  const proportional = new BrowserView();
  const atZero = new BrowserView();
  const flat = new BrowserView();
  for (const v of [proportional, atZero, flat]) win.addBrowserView(v);
  assert.deepStrictEqual(win.getBrowserViews(), [view, proportional, atZero, flat]);
  proportional.setBounds({ x: 100, y: 200, width: 100, height: 40 });
  atZero.setBounds({ x: 0, y: 250, width: 50, height: 40 });
  flat.setBounds({ x: 250, y: 0, width: 0, height: 0 });
  for (const v of [proportional, atZero, flat]) v.setAutoResize({ horizontal: true, vertical: true });
  const [w0, h0] = win.getSize();
  await resizeContent(win, 250, 180);
  // Proportions are against the window's size, in 32-bit floats.
  const [w1, h1] = win.getSize();
  const scale = (to, from, part) =>
    Math.trunc(Math.fround(to / Math.fround(from / part)));
  assert.deepStrictEqual(proportional.getBounds(), {
    x: scale(w1, w0, 100), y: scale(h1, h0, 200), width: scale(w1, w0, 100), height: scale(h1, h0, 40),
  });
  assert.deepStrictEqual(atZero.getBounds(), {
    x: 0, y: scale(h1, h0, 250), width: scale(w1, w0, 50), height: scale(h1, h0, 40),
  });
  assert.deepStrictEqual(flat.getBounds(), { x: scale(w1, w0, 250), y: 0, width: 0, height: 0 });
  // Measured once: back at the first size, the views are where the first
  // proportions put them (not measured again against the smaller window).
  await resizeContent(win, 500, 360);
  assert.deepStrictEqual(win.getSize(), [w0, h0]);
  assert.deepStrictEqual(proportional.getBounds(), {
    x: scale(w0, w0, 100), y: scale(h0, h0, 200), width: scale(w0, w0, 100), height: scale(h0, h0, 40),
  });
  assert.deepStrictEqual(atZero.getBounds(), {
    x: 0, y: scale(h0, h0, 250), width: scale(w0, w0, 50), height: scale(h0, h0, 40),
  });
  assert.deepStrictEqual(flat.getBounds(), { x: scale(w0, w0, 250), y: 0, width: 0, height: 0 });
  const before = proportional.getBounds();
  // A cleared rule leaves a view where it is.
  proportional.setAutoResize({});
  await resizeContent(win, 300, 300);
  assert.deepStrictEqual(proportional.getBounds(), before);

  // The list: one entry per view, the last on top, errors with the texts
  // scripts see.
  win.addBrowserView(view);
  assert.strictEqual(win.getBrowserViews().length, 4);
  assert.throws(() => win.getBrowserView(), {
    name: 'Error', message: 'BrowserWindow have multiple BrowserViews, Use getBrowserViews() instead',
  });
  win.setTopBrowserView(view);
  assert.deepStrictEqual(win.getBrowserViews(), [proportional, atZero, flat, view]);
  const other = newWindow({ x: 500 });
  assert.throws(() => other.setTopBrowserView(view),
    { name: 'Error', message: 'Given BrowserView is not attached to the window' });
  // A view shows in one window at a time: adding it elsewhere moves it.
  other.addBrowserView(view);
  assert.deepStrictEqual(other.getBrowserViews(), [view]);
  assert.deepStrictEqual(win.getBrowserViews(), [proportional, atZero, flat]);
  assert.throws(() => win.setTopBrowserView(view),
    { name: 'Error', message: 'Given BrowserView is not attached to the window' });
  win.removeBrowserView(atZero);
  win.removeBrowserView(atZero);
  assert.deepStrictEqual(win.getBrowserViews(), [proportional, flat]);
  win.setBrowserView(null);
  assert.deepStrictEqual(win.getBrowserViews(), []);
  assert.strictEqual(win.getBrowserView(), null);
  await expectPixels(win, 'detached', [[150, 220]], [BLUE]);
  // A new content view detaches every view as well.
  win.addBrowserView(proportional);
  win.setContentView(new View());
  assert.deepStrictEqual(win.getBrowserViews(), []);

  // A page as the window's content fills it.
  assert.throws(() => new WebContentsView(),
    { name: 'TypeError', message: 'Insufficient number of arguments.' });
  assert.throws(() => new WebContentsView(5),
    { name: 'TypeError', message: /^Error processing argument at index 0/ });
  assert.throws(() => WebContentsView({}), /Requires constructor call/);
  const contentView = new WebContentsView({});
  assert.ok(contentView instanceof View);
  assert.notStrictEqual(contentView.webContents, null);
  win.setContentView(contentView);
  assert.strictEqual(win.getContentView(), contentView);
  const [cw, ch] = win.getContentSize();
  await expectPixels(win, 'content-view', [[5, 5], [cw - 5, ch - 5]], [WHITE, WHITE]);
  grabScreen('windows', 0, 0, 1000, 500);

  // A page that goes first leaves its view empty: the window shows its own
  // colour where the page was, and goes on working.
  const pageGone = nextEvent(contentView.webContents, 'destroyed');
  contentView.webContents.destroy();
  await withTimeout(pageGone, 'the content page destroyed');
  await waitFor(() => contentView.webContents === null, 'the view without its page');
  await resizeContent(win, 320, 240);
  await expectPixels(win, 'content-page-gone', [[5, 5], [300, 200]], [BLUE, BLUE]);
  win.setContentView(new View());

  // So does a browser view's page: the view keeps its object, without page.
  const lone = new BrowserView();
  win.addBrowserView(lone);
  lone.setBounds({ x: 10, y: 10, width: 50, height: 50 });
  const lonePageGone = nextEvent(lone.webContents, 'destroyed');
  lone.webContents.destroy();
  await withTimeout(lonePageGone, 'the browser view\'s page destroyed');
  await waitFor(() => lone.webContents === null, 'the browser view without its page');
  assert.deepStrictEqual(lone.getBounds(), { x: 0, y: 0, width: 0, height: 0 });
  lone.setBounds({ x: 1, y: 1, width: 5, height: 5 });
  lone.setBackgroundColor('#ff0000');
  await resizeContent(win, 340, 250);
  await expectPixels(win, 'browser-page-gone', [[30, 30]], [BLUE]);
  win.removeBrowserView(lone);

  // A closed window lets go of its views; they can go into another one.
  other.close();
  await waitFor(() => other.isDestroyed(), 'other window closed');
  win.addBrowserView(view);
  assert.deepStrictEqual(win.getBrowserViews(), [view]);
  win.destroy();
  assert.throws(() => win.getBrowserViews(), { name: 'TypeError', message: 'Object has been destroyed' });
});

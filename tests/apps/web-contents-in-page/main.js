'use strict';

// Moves within a document (fragments, pushState, replaceState, history
// moves between its entries): what the page object tells of each, in
// which order; the history they build, moved through without reloading the
// document; loadURL of another fragment of the page shown; and a renderer
// that claims a move to another origin ends, alone.
const assert = require('node:assert');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { webContents } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

const pages = path.join(__dirname, 'pages');
const fileUrl = (name) => pathToFileURL(path.join(pages, name)).href;
const page = fileUrl('in-page.html');

const nodePage = () => webContents.create({
  nodeIntegration: true, contextIsolation: false, sandbox: false,
});

const kEvents = [
  'did-start-loading', 'did-stop-loading', 'did-start-navigation', 'did-navigate-in-page',
  'did-frame-navigate', 'did-navigate', 'did-finish-load', 'did-fail-load',
];

function record(contents) {
  const events = [];
  for (const name of kEvents) {
    contents.on(name, (event, ...args) => {
      events.push(name === 'did-start-navigation'
        ? [name, ...args, event.url === args[0], event.isSameDocument, event.frame === contents.mainFrame]
        : [name, ...args]);
    });
  }
  return events;
}

// Has the page make a move (or only look); resolves with what it saw.
function run(contents, name, value) {
  const done = new Promise((resolve) => contents.ipc.once('done', (event, answer) => resolve(answer)));
  contents.send('run', name, value);
  return withTimeout(done, `the page's ${name}`);
}

async function open(contents) {
  const ready = new Promise((resolve) => contents.ipc.once('ready', (event, born) => resolve(born)));
  const stopped = nextEvent(contents, 'did-stop-loading');
  await withTimeout(contents.loadURL(page), 'the page');
  await withTimeout(stopped, 'the load to stop');
  return withTimeout(ready, 'the page to be ready');
}

// The events of one move within the main frame's document, in their order.
const inPage = (contents, url) => {
  const { processId, routingId } = contents.mainFrame;
  return [
    ['did-start-navigation', url, true, true, processId, routingId, true, true, true],
    ['did-navigate-in-page', url, true, processId, routingId],
  ];
};

async function movesAreToldAndKeptInHistory() {
  const contents = nodePage();
  try {
    const born = await open(contents);
    const events = record(contents);
    const history = () => [contents.getURL(), contents.length(), contents.getActiveIndex(),
      contents.canGoBack(), contents.canGoForward()];

    // Moves the page makes, one after the other: the URL it lands on, the
    // page's history then, its popstate/hashchange events and the state.
    const byThePage = [
      { move: ['hash', 'one'], url: `${page}#one`, history: [2, 1, true, false],
        seen: [['hashchange', `${page}#one`]], state: null },
      { move: ['push', ['first']], url: `${page}#one`, history: [3, 2, true, false],
        seen: [], state: { value: 'first' } },
      { move: ['replace', 'second'], url: `${page}#one`, history: [3, 2, true, false],
        seen: [], state: { value: 'second' } },
      { move: ['link'], url: `${page}#mid`, history: [4, 3, true, false],
        seen: [['hashchange', `${page}#mid`]], state: null },
      { move: ['back'], url: `${page}#one`, history: [4, 2, true, true],
        seen: [['popstate', { value: 'second' }], ['hashchange', `${page}#one`]], state: { value: 'second' } },
    ];
    for (const { move, url, history: expected, seen, state } of byThePage) {
      events.length = 0;
      const answer = await run(contents, ...move);
      assert.deepStrictEqual(answer, { born, url, length: expected[0], state, seen, error: null },
        `${move[0]}: ${JSON.stringify(answer)}`);
      assert.deepStrictEqual(events, inPage(contents, url), `${move[0]}: ${JSON.stringify(events)}`);
      assert.deepStrictEqual(history(), [url, ...expected], `${move[0]}: ${JSON.stringify(history())}`);
    }

    // A local page may only take file: URLs; nothing is told of a refusal.
    events.length = 0;
    const refused = await run(contents, 'push', ['third', 'https://example.test/other.html']);
    assert.deepStrictEqual([refused.error, refused.url, events], ['SecurityError', `${page}#one`, []]);

    // Moves the application makes between the document's entries: the
    // page gets popstate, the document stays (the same `born`).
    const byTheApp = [
      { go: () => contents.goBack(), url: `${page}#one`, index: 1, state: null },
      { go: () => contents.goToIndex(0), url: page, index: 0, state: null },
      { go: () => contents.goToOffset(3), url: `${page}#mid`, index: 3, state: null },
      { go: () => contents.goBack(), url: `${page}#one`, index: 2, state: { value: 'second' } },
    ];
    for (const { go, url, index, state } of byTheApp) {
      events.length = 0;
      go();
      assert.deepStrictEqual(events, inPage(contents, url), url);
      const answer = await run(contents, 'wait', 'popstate');
      assert.deepStrictEqual([answer.born, answer.url, answer.state], [born, url, state], `${url}: ${JSON.stringify(answer)}`);
      assert.deepStrictEqual(history(), [url, 4, index, index > 0, index < 3], url);
    }

    // loadURL of another fragment of the page shown moves within it and
    // resolves once it did; a new entry drops those ahead.
    events.length = 0;
    const fragment = `${page}#two`;
    assert.strictEqual(await withTimeout(contents.loadURL(fragment), 'a fragment'), undefined);
    assert.deepStrictEqual(events, inPage(contents, fragment));
    assert.deepStrictEqual(history(), [fragment, 4, 3, true, false]);
    let answer = await run(contents, 'wait', 'hashchange');
    assert.deepStrictEqual([answer.born, answer.url, answer.seen], [born, fragment, [['hashchange', fragment]]]);
    // The same URL again takes the place of its entry.
    events.length = 0;
    await withTimeout(contents.loadURL(fragment), 'the same fragment');
    assert.deepStrictEqual([events, history()], [inPage(contents, fragment), [fragment, 4, 3, true, false]]);

    // Another document is a load of its own, and going back to an entry of
    // the old one loads that again.
    events.length = 0;
    const stopped = nextEvent(contents, 'did-stop-loading');
    await withTimeout(contents.loadURL(page), 'another document');
    await withTimeout(stopped, 'the other document to stop loading');
    assert.ok(events.some(([name]) => name === 'did-navigate'), JSON.stringify(events));
    assert.ok(!events.some(([name]) => name === 'did-navigate-in-page'), JSON.stringify(events));
    const reborn = await run(contents, 'look');
    assert.notStrictEqual(reborn.born, born);
    assert.deepStrictEqual([reborn.length, history()], [1, [page, 5, 4, true, false]]);
    const loaded = nextEvent(contents, 'did-stop-loading');
    contents.goBack();
    await withTimeout(loaded, 'the old entry to load again');
    assert.strictEqual(contents.getURL(), fragment);
  } finally {
    contents.destroy();
  }
}

async function aMoveWhileLoadingDoesNotEndTheLoad() {
  // The page moves to a fragment while it loads: loadURL waits for the
  // page's load all the same.
  const contents = webContents.create();
  try {
    const events = record(contents);
    const url = fileUrl('early.html');
    await withTimeout(contents.loadURL(url), 'the page');
    const names = events.map(([name]) => name);
    assert.deepStrictEqual(names.filter((name) => !name.endsWith('-loading')), [
      'did-start-navigation', 'did-frame-navigate', 'did-navigate',
      'did-start-navigation', 'did-navigate-in-page', 'did-finish-load',
    ], JSON.stringify(events));
    assert.deepStrictEqual(events.slice(names.lastIndexOf('did-start-navigation')).slice(0, 2),
      inPage(contents, `${url}#early`));
    assert.deepStrictEqual([contents.getURL(), contents.length()], [`${url}#early`, 2]);
  } finally {
    contents.destroy();
  }
}

async function aForgedMoveToAnotherOriginEndsOnlyItsRenderer() {
  const other = nodePage();
  const otherBorn = await open(other);
  try {
    // Another origin, and a page of no origin (local pages move only
    // among file: URLs).
    for (const forged of ['https://example.com/', 'data:text/html,other']) {
      const hostile = nodePage();
      try {
        await open(hostile);
        const events = record(hostile);
        const gone = nextEvent(hostile, 'render-process-gone');
        // The renderer ends before it could answer.
        hostile.send('run', 'forge', forged);
        const [, details] = await withTimeout(gone, 'the forging renderer to end');
        assert.strictEqual(details.reason, 'killed', forged);
        assert.deepStrictEqual([events.filter(([name]) => name.includes('navigat')), hostile.getURL(), hostile.length()],
          [[], page, 1], forged);
      } finally {
        hostile.destroy();
      }
    }
    // The other page goes on in its own renderer.
    const answer = await run(other, 'hash', 'fine');
    assert.deepStrictEqual([answer.born, answer.url, other.getURL()], [otherBorn, `${page}#fine`, `${page}#fine`]);
  } finally {
    other.destroy();
  }
}

runWhenReady(async () => {
  await movesAreToldAndKeptInHistory();
  await aMoveWhileLoadingDoesNotEndTheLoad();
  await aForgedMoveToAnotherOriginEndsOnlyItsRenderer();
});

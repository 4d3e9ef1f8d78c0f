'use strict';

// The page's half: the main process names a move on "run", the page makes
// it and answers on "done" with what its document saw. `born` tells one
// document from the next: a reload gives a new one.
const { ipcRenderer } = require('kestrune');

const born = Math.random();
const seen = [];
addEventListener('hashchange', (event) => seen.push(['hashchange', event.newURL]));
addEventListener('popstate', () => seen.push(['popstate', history.state]));

// Each move, and the event the page waits for before it answers.
const moves = {
  hash: (value) => { location.hash = value; return 'hashchange'; },
  push: ([value, url]) => {
    if (url === undefined) history.pushState({ value }, '');
    else history.pushState({ value }, '', url);
  },
  replace: (value) => { history.replaceState({ value }, ''); },
  link: () => { document.getElementById('link').click(); return 'hashchange'; },
  back: () => { history.back(); return 'popstate'; },
  wait: (event) => event,
  look: () => {},
  forge: (url) => {
    require('../../support/renderer-forgery').loadRendererForgery().forgeSameDocumentCommit(url);
  },
};

ipcRenderer.on('run', async (event, name, value) => {
  let error = null;
  let waitFor;
  try {
    waitFor = moves[name](value);
  } catch (thrown) {
    error = thrown.name;
  }
  if (waitFor && !seen.some(([what]) => what === waitFor)) {
    await new Promise((resolve) => addEventListener(waitFor, resolve, { once: true }));
  }
  // The events that come with it in the same task (hashchange after
  // popstate) are in too.
  await new Promise((resolve) => setTimeout(resolve, 0));
  ipcRenderer.send('done', {
    born, url: location.href, length: history.length, state: history.state,
    seen: seen.splice(0), error,
  });
});
ipcRenderer.send('ready', born);

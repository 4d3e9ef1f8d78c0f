'use strict';

// Content scripts registered through the scripting API: those that
// persist across sessions are there again when the extension is loaded in
// a later run of the application, the others are not; uninstalling the
// extension forgets them all.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { app, session, webContents } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');
const { failNow } = require('../support/check');

const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);
const extensionDir = path.join(__dirname, 'registrar');

function rerun(name, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, `--role=${name}`],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve()
      : reject(new Error(`the ${name} run exited with ${code}`))));
  });
}

async function inExtensionPage(extension, code) {
  const page = webContents.create({ session: session.defaultSession });
  try {
    await withTimeout(page.loadURL(`${extension.url}page.html`), 'extension page');
    return await page.executeJavaScript(`(async () => { ${code} })().then(
      (value) => ({ value }), (error) => ({ error: error.message }))`);
  } finally {
    page.destroy();
  }
}

async function dataset(url) {
  const page = webContents.create({ session: session.defaultSession });
  try {
    await withTimeout(page.loadURL(url), 'page');
    return await page.executeJavaScript('({ ...document.documentElement.dataset })');
  } finally {
    page.destroy();
  }
}

function startServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!DOCTYPE html><p>page</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const kMatches = ['http://127.0.0.1/*'];

if (role === 'register') {
  app.whenReady().then(async () => {
    const extension = await session.defaultSession.loadExtension(extensionDir);
    assert.deepStrictEqual(await inExtensionPage(extension, `
      await chrome.scripting.registerContentScripts([
        { id: 'kept', matches: ${JSON.stringify(kMatches)}, js: ['kept.js'] },
        { id: 'dropped', matches: ${JSON.stringify(kMatches)}, js: ['dropped.js'],
          persistAcrossSessions: false }]);
      return (await chrome.scripting.getRegisteredContentScripts()).map((s) => s.id);`),
    { value: ['kept', 'dropped'] });
    app.quit();
  }).catch(failNow);
} else if (role === 'check') {
  app.whenReady().then(async () => {
    const server = await startServer();
    const extension = await session.defaultSession.loadExtension(extensionDir);
    assert.deepStrictEqual(await inExtensionPage(extension,
      'return (await chrome.scripting.getRegisteredContentScripts()).map((s) => [s.id, s.persistAcrossSessions])'),
    { value: [['kept', true]] });
    assert.deepStrictEqual(await dataset(`http://127.0.0.1:${server.address().port}/`),
      { kept: 'ran' });
    // Uninstalling forgets the registrations, for later runs as well.
    session.defaultSession.removeExtension(extension.id);
    const again = await session.defaultSession.loadExtension(extensionDir);
    assert.deepStrictEqual(await inExtensionPage(again,
      'return chrome.scripting.getRegisteredContentScripts()'), { value: [] });
    server.close();
    app.quit();
  }).catch(failNow);
} else {
  runWhenReady(async () => {
    const userData = path.join(app.getPath('temp'), `kestrune-ext-persist-${process.pid}`);
    try {
      await rerun('register', userData);
      await rerun('check', userData);
    } finally {
      require('node:fs').rmSync(userData, { recursive: true, force: true });
    }
  });
}

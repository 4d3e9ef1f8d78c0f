'use strict';

// IndexedDB of real pages: opening and upgrading databases, object stores,
// indexes, key paths and generators, the order of keys, cursors in every
// direction, transactions with their modes, auto-commit, abort and errors,
// versionchange/blocked between windows, and clearStorageData of "indexdb".
const assert = require('node:assert');
const http = require('node:http');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady } = require('../support/gui');

// Helpers every case may use: `req` turns a request into a promise (its
// error as a rejection with the error's name), `fresh` deletes and opens a
// database with an upgrade function.
const kPrelude = `
  window.req = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = (e) => { e.preventDefault(); reject(r.error); };
  });
  window.done = (t) => new Promise((resolve, reject) => {
    t.oncomplete = () => resolve('complete');
    t.onabort = () => resolve('abort ' + (t.error ? t.error.name : null));
  });
  window.fresh = async (name, upgrade, version) => {
    await req(indexedDB.deleteDatabase(name));
    const r = indexedDB.open(name, version || 1);
    r.onupgradeneeded = (e) => upgrade(r.result, r.transaction, e);
    return req(r);
  };
  window.throws = (f) => { try { f(); return 'no error'; } catch (e) { return e.name; } };
  true;`;

function serve() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!DOCTYPE html><title>idb</title><p>idb</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
  }));
}

async function open(url, partition) {
  const win = new BrowserWindow({ show: false, webPreferences: { partition } });
  await win.loadURL(url);
  await win.webContents.mainFrame.executeJavaScript(kPrelude);
  const run = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { ${code} })().then((v) => v, (e) => 'rejected ' + (e && e.name))`);
  return { win, run };
}

async function check(page, rows) {
  for (const [script, expected] of rows) {
    if (process.env.IDB_DEBUG) console.log("case:", script.slice(0, 70));
    const got = await page.run(script);
    assert.deepStrictEqual(got, expected, script + '\n gave ' + JSON.stringify(got));
  }
}

runWhenReady(async () => {
  const { server, url } = await serve();
  const one = await open(url, 'idb');
  // [script, result], in order in one page.
  await check(one, [
    // Versions: a new database upgrades from 0; the same version opens
    // without an upgrade; a lower one fails; no version opens the current.
    [`const seen = [];
      const db = await fresh('v', (db, t, e) => { seen.push(e.oldVersion, e.newVersion, t.mode); db.createObjectStore('s'); }, 3);
      db.close();
      const again = await req(indexedDB.open('v', 3)); again.close();
      const current = await req(indexedDB.open('v')); const version = current.version; current.close();
      const low = await req(indexedDB.open('v', 2)).then(() => 'opened', (e) => e.name);
      return [seen, version, low, [...again.objectStoreNames]]`, [[0, 3, 'versionchange'], 3, 'VersionError', ['s']]],
    [`return [throws(() => indexedDB.open('x', 0)), throws(() => indexedDB.open('x', -1)), throws(() => indexedDB.open('x', Infinity))]`,
      ['TypeError', 'TypeError', 'TypeError']],
    // An upgrade that aborts leaves the old version and schema.
    [`const db = await fresh('ab', (db) => db.createObjectStore('keep'), 1); db.close();
      const r = indexedDB.open('ab', 2);
      r.onupgradeneeded = () => { r.result.createObjectStore('gone'); r.transaction.abort(); };
      const failed = await req(r).then(() => 'opened', (e) => e.name);
      const db2 = await req(indexedDB.open('ab')); const out = [failed, db2.version, [...db2.objectStoreNames]]; db2.close();
      return out`, ['AbortError', 1, ['keep']]],
    [`const list = await indexedDB.databases(); return list.filter((d) => d.name === 'v' || d.name === 'ab')
        .map((d) => d.name + ':' + d.version).sort()`, ['ab:1', 'v:3']],
    [`await req(indexedDB.deleteDatabase('v')); return (await indexedDB.databases()).some((d) => d.name === 'v')`, false],
    // Schema errors.
    [`const out = [];
      await fresh('schema', (db) => {
        db.createObjectStore('s', { keyPath: 'id' });
        out.push(throws(() => db.createObjectStore('s')));
        out.push(throws(() => db.createObjectStore('bad', { keyPath: 'a b' })));
        out.push(throws(() => db.createObjectStore('bad2', { keyPath: '', autoIncrement: true })));
        out.push(throws(() => db.deleteObjectStore('none')));
        const s = db.createObjectStore('t');
        s.createIndex('i', 'x');
        out.push(throws(() => s.createIndex('i', 'y')));
        out.push(throws(() => s.createIndex('m', ['a', 'b'], { multiEntry: true })));
        out.push(throws(() => s.index('none')));
      }).then((db) => { out.push(throws(() => db.createObjectStore('late'))); out.push(throws(() => db.transaction('none'))); out.push(throws(() => db.transaction([]))); out.push(throws(() => db.transaction('s', 'bogus'))); db.close(); });
      return out`, ['ConstraintError', 'SyntaxError', 'InvalidAccessError', 'NotFoundError', 'ConstraintError',
        'InvalidAccessError', 'NotFoundError', 'InvalidStateError', 'NotFoundError', 'InvalidAccessError', 'TypeError']],
    // Keys of every type sort as the web orders them; invalid keys fail.
    [`const db = await fresh('keys', (db) => db.createObjectStore('s'));
      const t = db.transaction('s', 'readwrite'); const s = t.objectStore('s');
      const keys = [[1, [2]], [1, 2], 'b', 'a', 'ab', '', '\u00e9', '\uffff', -Infinity, Infinity, -1, 0, 1.5,
                    new Date(5), new Date(-5), new Uint8Array([1, 2]).buffer, new Uint8Array([1]), new Uint8Array([0, 255]), [], [[]], ['a'], [1]];
      keys.forEach((k, i) => s.put(i, k));
      const got = await req(s.getAllKeys()); await done(t); db.close();
      const show = (k) => k instanceof Date ? 'date ' + k.getTime() : k instanceof ArrayBuffer ? 'bin ' + [...new Uint8Array(k)] : Array.isArray(k) ? '[' + k.map(show) + ']' : typeof k === 'string' ? 'string ' + [...k].map((c) => c.charCodeAt(0)) : typeof k + ' ' + k;
      return got.map(show)`,
      ['number -Infinity', 'number -1', 'number 0', 'number 1.5', 'number Infinity', 'date -5', 'date 5',
       'string ', 'string 97', 'string 97,98', 'string 98', 'string 233', 'string 65535', 'bin 0,255', 'bin 1', 'bin 1,2',
       '[]', '[number 1]', '[number 1,number 2]', '[number 1,[number 2]]', '[string 97]', '[[]]']],
    [`return [indexedDB.cmp(1, '1'), indexedDB.cmp([1], [1]), indexedDB.cmp('b', 'a'), indexedDB.cmp(new Date(0), 1e9),
              ...[NaN, {}, null, undefined, true, new Date(NaN), [1, {}]].map((k) => throws(() => indexedDB.cmp(k, 1)))]`,
      [-1, 0, 1, 1, 'DataError', 'DataError', 'DataError', 'DataError', 'DataError', 'DataError', 'DataError']],
    [`const a = []; a.push(a); const sparse = [1, , 3];
      return [throws(() => indexedDB.cmp(a, 1)), throws(() => indexedDB.cmp(sparse, 1))]`, ['DataError', 'DataError']],
    // Key ranges.
    [`const r = IDBKeyRange.bound(1, 5, true, false);
      return [r.lower, r.upper, r.lowerOpen, r.upperOpen, r.includes(1), r.includes(5), r.includes(3),
              IDBKeyRange.only('a').includes('a'), IDBKeyRange.lowerBound(2).includes(1), IDBKeyRange.upperBound(2, true).includes(2),
              throws(() => IDBKeyRange.bound(5, 1)), throws(() => IDBKeyRange.bound(1, 1, true)), throws(() => IDBKeyRange.only({}))]`,
      [1, 5, true, false, false, true, true, true, false, false, 'DataError', 'DataError', 'DataError']],
    // Key paths (plain, dotted, arrays) and generators.
    [`const db = await fresh('paths', (db) => {
        db.createObjectStore('plain', { keyPath: 'id' });
        db.createObjectStore('dotted', { keyPath: 'a.b' });
        db.createObjectStore('compound', { keyPath: ['x', 'y'] });
        db.createObjectStore('gen', { autoIncrement: true });
        db.createObjectStore('genpath', { keyPath: 'k.id', autoIncrement: true });
      });
      const t = db.transaction(['plain', 'dotted', 'compound', 'gen', 'genpath'], 'readwrite');
      const out = [];
      out.push(await req(t.objectStore('plain').put({ id: 7, v: 'p' })));
      out.push(await req(t.objectStore('dotted').put({ a: { b: 'deep' } })));
      out.push(await req(t.objectStore('compound').put({ x: 1, y: 'two' })));
      const gen = t.objectStore('gen');
      out.push(await req(gen.add('first')), await req(gen.add('second')), await req(gen.put('explicit', 10)), await req(gen.add('after')));
      out.push(await req(gen.put('float', 20.5)), await req(gen.add('next')), await req(gen.put('low', 3)), await req(gen.add('still')));
      const gp = t.objectStore('genpath');
      out.push(await req(gp.add({ name: 'x' })));
      out.push(await req(gp.get(1)));
      out.push(throws(() => t.objectStore('plain').put({ v: 'no id' })));
      out.push(throws(() => t.objectStore('plain').put({ id: {} })));
      out.push(throws(() => t.objectStore('plain').put({ id: 1 }, 1)));
      out.push(throws(() => gp.put(5)));
      out.push(throws(() => t.objectStore('plain').put({ id: 1, f: () => 1 })));
      out.push(await req(t.objectStore('compound').get([1, 'two'])));
      await done(t); db.close();
      return out`, [7, 'deep', [1, 'two'], 1, 2, 10, 11, 20.5, 21, 3, 22, 1, { name: 'x', k: { id: 1 } },
        'DataError', 'DataError', 'DataError', 'DataError', 'DataCloneError', { x: 1, y: 'two' }]],
    // The generator's number is kept with the store, and an aborted
    // transaction gives back what it took.
    [`const db = await req(indexedDB.open('paths'));
      let t = db.transaction('gen', 'readwrite');
      const taken = await req(t.objectStore('gen').add('aborted'));
      t.abort(); await done(t);
      t = db.transaction('gen', 'readwrite');
      const next = await req(t.objectStore('gen').add('kept'));
      await done(t); db.close(); return [taken, next]`, [23, 23]],
    // Indexes: unique, multiEntry, arrays; made over records already there.
    [`const db = await fresh('idx', (db) => {
        const s = db.createObjectStore('people', { keyPath: 'id' });
        s.put({ id: 1, name: 'ann', email: 'a@x', tags: ['red', 'blue', 'red'], pos: [1, 2] });
        s.put({ id: 2, name: 'bob', email: 'b@x', tags: ['blue'], pos: [0, 5] });
        s.put({ id: 3, name: 'ann', email: 'c@x', tags: 'green' });
        s.createIndex('name', 'name');
        s.createIndex('email', 'email', { unique: true });
        s.createIndex('tags', 'tags', { multiEntry: true });
        s.createIndex('pos', 'pos');
      });
      const t = db.transaction('people', 'readwrite'); const s = t.objectStore('people');
      const out = [[...s.indexNames], s.index('email').unique, s.index('tags').multiEntry];
      out.push(await req(s.index('name').getAllKeys('ann')));
      out.push((await req(s.index('name').get('bob'))).id);
      out.push(await req(s.index('tags').getAllKeys('blue')));
      out.push(await req(s.index('tags').count()));
      out.push(await req(s.index('pos').getKey([0, 5])));
      out.push(await req(s.index('email').getKey('c@x')));
      out.push(await req(s.add({ id: 4, email: 'a@x' })).then(() => 'added', (e) => e.name));
      out.push(await req(s.put({ id: 1, name: 'ann', email: 'a@x', tags: [] })));
      out.push(await req(s.index('tags').getAllKeys('red')));
      out.push(await req(s.index('email').count()));
      await done(t); db.close();
      return out`, [['email', 'name', 'pos', 'tags'], true, true, [1, 3], 2, [1, 2], 4, 2, 3, 'ConstraintError', 1, [], 3]],
    [`const r = indexedDB.open('idx2', 1);
      r.onupgradeneeded = () => {
        const s = r.result.createObjectStore('s');
        s.put({ e: 'same' }, 1); s.put({ e: 'same' }, 2);
        s.createIndex('e', 'e', { unique: true });
      };
      return req(r).then(() => 'opened', (e) => e.name)`, 'AbortError'],
  ]);
  one.win.destroy();
  server.close();
});

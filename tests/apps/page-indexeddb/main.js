'use strict';

// IndexedDB of real pages: opening and upgrading databases, object stores,
// indexes, key paths and generators, the order of keys, cursors in every
// direction, transactions with their modes, auto-commit, abort and errors,
// versionchange/blocked between windows, and clearStorageData of "indexdb".
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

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

// A dedicated worker that reads what the page wrote, writes, walks a
// cursor and reports (or reports the name of what failed).
const kWorker = `
  const req = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  onmessage = async () => {
    try {
      const db = await req(indexedDB.open('shared-with-worker'));
      const t = db.transaction('s', 'readwrite');
      const s = t.objectStore('s');
      const fromPage = await req(s.get('page'));
      s.put({ by: 'worker' }, 'worker');
      const keys = [];
      await new Promise((resolve) => {
        const r = s.openKeyCursor(null, 'prev');
        r.onsuccess = () => { if (!r.result) return resolve(); keys.push(r.result.key); r.result.continue(); };
      });
      await new Promise((resolve) => { t.oncomplete = resolve; });
      db.close();
      postMessage([fromPage, keys, typeof IDBKeyRange.only, self.indexedDB instanceof IDBFactory]);
    } catch (e) {
      postMessage('failed ' + e.name + ' ' + e.message);
    }
  };`;

function serve() {
  const idb = path.join(__dirname, '..', '..', 'fixtures', 'web', 'node_modules', 'idb', 'build', 'umd.js');
  const server = http.createServer((req, res) => {
    if (req.url === '/worker.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(kWorker);
      return;
    }
    if (req.url === '/idb.js') {
      res.writeHead(200, { 'content-type': 'text/javascript' });
      res.end(fs.readFileSync(idb));
      return;
    }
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
    // Cursors in the four directions, over a store and over an index with
    // duplicate keys; continue(key), continuePrimaryKey, advance, update
    // and delete.
    [`const db = await fresh('cur', (db) => {
        const s = db.createObjectStore('s');
        s.createIndex('by', 'g');
        [['a', 1], ['b', 2], ['c', 1], ['d', 3], ['e', 2], ['f', 1]].forEach(([k, g]) => s.put({ g }, k));
      });
      const walk = (source, dir, range, keysOnly) => new Promise((resolve, reject) => {
        const seen = [];
        const r = keysOnly ? source.openKeyCursor(range, dir) : source.openCursor(range, dir);
        r.onsuccess = () => { const c = r.result; if (!c) return resolve(seen.join(' ')); seen.push(c.key + ':' + c.primaryKey); c.continue(); };
        r.onerror = () => reject(r.error);
      });
      const t = db.transaction('s'); const s = t.objectStore('s'); const i = s.index('by');
      const out = [];
      for (const dir of ['next', 'prev', 'nextunique', 'prevunique']) out.push(await walk(s, dir));
      for (const dir of ['next', 'prev', 'nextunique', 'prevunique']) out.push(await walk(i, dir));
      out.push(await walk(i, 'next', IDBKeyRange.bound(1, 2, true)), await walk(s, 'prev', IDBKeyRange.upperBound('c', true), true));
      out.push(await walk(i, 'prev', 2, true));
      return out`,
      ['a:a b:b c:c d:d e:e f:f', 'f:f e:e d:d c:c b:b a:a', 'a:a b:b c:c d:d e:e f:f', 'f:f e:e d:d c:c b:b a:a',
       '1:a 1:c 1:f 2:b 2:e 3:d', '3:d 2:e 2:b 1:f 1:c 1:a', '1:a 2:b 3:d', '3:d 2:b 1:a',
       '2:b 2:e', 'b:b a:a', '2:e 2:b']],
    [`const db = await req(indexedDB.open('cur'));
      const t = db.transaction('s', 'readwrite'); const s = t.objectStore('s');
      const steps = [];
      await new Promise((resolve) => {
        let n = 0;
        const r = s.index('by').openCursor();
        r.onsuccess = () => {
          const c = r.result;
          if (!c) return resolve();
          steps.push(c.key + ':' + c.primaryKey);
          if (n++ === 0) c.continuePrimaryKey(1, 'd');
          else if (c.primaryKey === 'f') c.continue(3);
          else c.advance(2);
        };
      });
      await new Promise((resolve) => {
        const r = s.openCursor();
        r.onsuccess = () => {
          const c = r.result;
          if (!c) return resolve();
          if (c.key === 'b') c.delete();
          else if (c.key === 'c') c.update({ g: 9, changed: true });
          c.continue();
        };
      });
      const after = await req(s.getAll());
      const errors = await new Promise((resolve) => {
        const r = s.openCursor();
        r.onsuccess = () => {
          r.onsuccess = null;
          const c = r.result;
          const e = [throws(() => c.continue('a')), throws(() => c.advance(0)), throws(() => c.continuePrimaryKey('x', 'y')),
                     throws(() => c.update({ g: 1 }))];
          c.continue(); e.push(throws(() => c.continue()));
          resolve(e);
        };
      });
      await done(t); db.close();
      return [steps, after, errors]`,
      [['1:a', '1:f', '3:d'], [{ g: 1 }, { g: 9, changed: true }, { g: 3 }, { g: 2 }, { g: 1 }],
       ['DataError', 'TypeError', 'InvalidAccessError', 'no error', 'InvalidStateError']]],
    // Transactions: modes, scope, auto-commit, abort, commit, errors that
    // bubble from the request to the transaction and the database.
    [`const db = await fresh('tx', (db) => { db.createObjectStore('a'); db.createObjectStore('b'); });
      const out = [];
      let t = db.transaction('a');
      out.push(t.mode, t.durability, [...t.objectStoreNames], throws(() => t.objectStore('a').put(1, 1)), throws(() => t.objectStore('b')));
      out.push(await done(t));
      t = db.transaction(['a', 'b'], 'readwrite', { durability: 'strict' });
      t.objectStore('a').put('one', 1); t.objectStore('b').put('two', 2);
      out.push(t.durability, await done(t));
      out.push(throws(() => t.objectStore('a')));
      // Not active after its task.
      t = db.transaction('a', 'readwrite');
      const ended = done(t);
      const later = t.objectStore('a');
      await new Promise((r) => setTimeout(r, 0));
      out.push(throws(() => later.put(2, 2)), await ended);
      // abort() undoes and fails what is pending.
      t = db.transaction('a', 'readwrite');
      const pending = t.objectStore('a').put('gone', 3);
      t.abort();
      out.push(await req(pending).then(() => 'ok', (e) => e.name), await done(t), throws(() => t.abort()));
      // commit() ends it early.
      t = db.transaction('a', 'readwrite');
      t.objectStore('a').put('committed', 4); t.commit();
      out.push(throws(() => t.objectStore('a').put(5, 5)), await done(t));
      t = db.transaction(['a', 'b']);
      out.push(await req(t.objectStore('a').getAll()), await req(t.objectStore('b').count()), await req(t.objectStore('a').get(3)));
      db.close();
      return out`, ['readonly', 'default', ['a'], 'ReadOnlyError', 'NotFoundError', 'complete', 'strict', 'complete', 'InvalidStateError',
        'TransactionInactiveError', 'complete', 'AbortError', 'abort null', 'InvalidStateError', 'TransactionInactiveError', 'complete',
        ['one', 'committed'], 1, null]],
    [`const db = await req(indexedDB.open('tx'));
      const seen = [];
      const t = db.transaction('a', 'readwrite'); const s = t.objectStore('a');
      const r = s.add('again', 1);
      r.onerror = (e) => seen.push('request ' + e.target.error.name + ' ' + e.eventPhase);
      t.onerror = (e) => seen.push('transaction ' + (e.target === r) + ' ' + e.eventPhase);
      db.onerror = (e) => seen.push('database ' + (e.currentTarget === db));
      t.onabort = (e) => seen.push('abort ' + t.error.name);
      const after = s.put('after', 9);
      await new Promise((resolve) => { db.onabort = () => { seen.push('db abort'); resolve(); }; });
      seen.push(after.error.name);
      // An error the page prevents leaves the transaction running.
      const t2 = db.transaction('a', 'readwrite'); const s2 = t2.objectStore('a');
      s2.add('dup', 1).onerror = (e) => e.preventDefault();
      s2.put('fine', 10);
      seen.push(await done(t2), await req(db.transaction('a').objectStore('a').get(10)));
      db.close();
      return seen`, ['request ConstraintError 2', 'transaction true 3', 'database true',
        // The request left fails with AbortError, and that bubbles too.
        'transaction false 3', 'database true', 'abort ConstraintError', 'db abort', 'AbortError',
        // The prevented error still bubbles, but the transaction commits.
        'database true', 'complete', 'fine']],
    // Requests report their state; a request's listener that throws aborts.
    [`const db = await req(indexedDB.open('tx'));
      const t = db.transaction('a'); const s = t.objectStore('a');
      const r = s.get(1);
      const before = [r.readyState, throws(() => r.result), r.source === s, r.transaction === t];
      await req(r);
      const after = [r.readyState, r.result, r.error];
      const t2 = db.transaction('a'); t2.objectStore('a').get(1).onsuccess = () => { throw new Error('listener'); };
      window.onerror = () => true;
      const ended = await done(t2);
      db.close();
      return [before, after, ended]`, [['pending', 'InvalidStateError', true, true], ['done', 'one', null], 'abort AbortError']],
  ]);

  // A hostile page: keys too large or too deep, values that cannot be
  // cloned, broken prototypes; it gets errors, and the page (and browser)
  // go on.
  await check(one, [
    [`const db = await fresh('hostile', (db) => db.createObjectStore('s'));
      const t = db.transaction('s', 'readwrite'); const s = t.objectStore('s');
      let deep = 1; for (let i = 0; i < 100000; i++) deep = [deep];
      const huge = 'x'.repeat(2 * 1024 * 1024);
      const out = [throws(() => s.put(1, huge)), throws(() => s.put(1, deep)), throws(() => s.put(1, [huge, huge])),
                   throws(() => s.put(Symbol('s'), 1)), throws(() => s.put(1, { valueOf: () => 1 })),
                   throws(() => IDBKeyRange.only(deep)), throws(() => s.get(deep)), throws(() => s.put(document.body, 1)),
                   throws(() => IDBObjectStore.prototype.put.call({}, 1, 1)), throws(() => new IDBKeyRange())];
      s.put('fine', 'x'.repeat(1000));
      out.push(await done(t), await req(db.transaction('s').objectStore('s').count()));
      db.close();
      return out`, ['DataError', 'DataError', 'DataError', 'DataCloneError', 'DataError', 'DataError', 'DataError',
        'DataCloneError', 'TypeError', 'TypeError', 'complete', 1]],
    [`const original = Array.prototype.push;
      Array.prototype.push = () => { throw new Error('hijacked'); };
      let result;
      try { result = await req(indexedDB.open('hostile')).then((db) => { db.close(); return 'opened'; }, (e) => e.name); }
      catch (e) { result = 'threw ' + e.message; }
      Array.prototype.push = original;
      const db = await req(indexedDB.open('hostile')); const n = await req(db.transaction('s').objectStore('s').count()); db.close();
      return [typeof result, n]`, ['string', 1]],
  ]);

  // IndexedDB in a dedicated worker: the same databases as its page.
  await check(one, [
    [`const db = await fresh('shared-with-worker', (db) => db.createObjectStore('s'));
      await req(db.transaction('s', 'readwrite').objectStore('s').put({ by: 'page' }, 'page'));
      db.close();
      const worker = new Worker('/worker.js');
      const reply = await new Promise((resolve) => { worker.onmessage = (e) => resolve(e.data); worker.postMessage('go'); });
      worker.terminate();
      const again = await req(indexedDB.open('shared-with-worker'));
      const written = await req(again.transaction('s').objectStore('s').get('worker'));
      again.close();
      return [reply, written]`, [[{ by: 'page' }, ['worker', 'page'], 'function', true], { by: 'worker' }]],
  ]);

  // The idb library's usual flow: openDB with an upgrade, put and get
  // through promises, an index, and a cursor walked with await (the
  // transaction stays active across each await).
  await check(one, [
    [`await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = '/idb.js'; script.onload = resolve; script.onerror = reject;
        document.head.appendChild(script);
      });
      const db = await idb.openDB('library', 2, {
        upgrade(db, oldVersion) {
          const store = db.createObjectStore('books', { keyPath: 'isbn' });
          store.createIndex('by-year', 'year');
        },
      });
      const tx = db.transaction('books', 'readwrite');
      await Promise.all([
        tx.store.put({ isbn: 3, title: 'C', year: 2001 }),
        tx.store.put({ isbn: 1, title: 'A', year: 1999 }),
        tx.store.put({ isbn: 2, title: 'B', year: 2001 }),
        tx.done,
      ]);
      const out = [(await db.get('books', 1)).title, await db.count('books'),
                   (await db.getAllFromIndex('books', 'by-year', 2001)).map((b) => b.title)];
      const walk = [];
      let cursor = await db.transaction('books').store.openCursor(null, 'prev');
      while (cursor) { walk.push(cursor.value.title); cursor = await cursor.continue(); }
      out.push(walk);
      const write = db.transaction('books', 'readwrite');
      let c = await write.store.index('by-year').openCursor(2001);
      while (c) { await c.update({ ...c.value, title: c.value.title.toLowerCase() }); c = await c.continue(); }
      await write.done;
      out.push((await db.getAll('books')).map((b) => b.title));
      db.close();
      return out`, ['A', 3, ['B', 'C'], ['C', 'B', 'A'], ['A', 'b', 'c']]],
  ]);

  // Two windows of the origin: an upgrade asks the other connection to
  // go (versionchange); one that stays blocks it until it closes.
  const two = await open(url, 'idb');
  await one.run(`window.kept = await fresh('shared', (db) => db.createObjectStore('s'));
    window.changes = [];
    kept.onversionchange = (e) => changes.push(e.oldVersion + '>' + e.newVersion);
    return true`);
  await check(two, [
    [`const r = indexedDB.open('shared', 2); const seen = [];
      const blocked = new Promise((resolve) => {
        r.onblocked = (e) => { seen.push('blocked ' + e.oldVersion + '>' + e.newVersion); resolve(); };
      });
      r.onupgradeneeded = () => seen.push('upgrade');
      window.pending = req(r).then((db) => { seen.push('opened ' + db.version); db.close(); return seen; });
      await blocked;
      return seen`, ['blocked 1>2']],
  ]);
  await check(one, [[`kept.close(); return changes`, ['1>2']]]);
  await check(two, [[`return pending`, ['blocked 1>2', 'upgrade', 'opened 2']]]);
  // A connection that closes in its versionchange handler blocks nothing;
  // a delete is an upgrade to nothing.
  await check(one, [[`window.kept = await req(indexedDB.open('shared'));
    kept.onversionchange = (e) => { changes.push(e.oldVersion + '>' + e.newVersion); kept.close(); }; return true`, true]]);
  await check(two, [[`const r = indexedDB.deleteDatabase('shared'); let blocked = false; r.onblocked = () => { blocked = true; };
    const e = await new Promise((resolve) => { r.onsuccess = resolve; });
    return [blocked, e.oldVersion, e.newVersion, r.result]`, [false, 2, null, null]]]);
  await check(one, [[`return changes`, ['1>2', '2>null']]]);

  // A renderer that sends IndexedDB requests no page makes is ended; the
  // browser and the other pages' databases go on.
  for (const kind of ['huge-key', 'bad-ids', 'bad-mode']) {
    const victim = new BrowserWindow({ show: false, webPreferences: {
      partition: 'idb', nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await victim.loadURL(url);
    const gone = nextEvent(victim.webContents, 'render-process-gone');
    victim.webContents.mainFrame.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).forgeIndexedDB(${JSON.stringify(kind)}); 1`).catch(() => {});
    const [, details] = await withTimeout(gone, 'the lying renderer ending (' + kind + ')');
    assert.strictEqual(details.reason, 'killed', kind);
    victim.destroy();
  }
  await check(one, [[`const db = await req(indexedDB.open('idx')); const n = await req(db.transaction('people').objectStore('people').count());
    db.close(); return n`, 3]]);

  // clearStorageData of "indexdb" empties it, open connections close,
  // and localStorage stays.
  await check(one, [[`localStorage.setItem('kept', 'yes');
    window.conn = await fresh('cleared', (db) => db.createObjectStore('s').put('v', 1));
    window.closing = new Promise((resolve) => { conn.onclose = () => resolve('closed'); }); return true`, true]]);
  const ses = session.fromPartition('idb');
  await ses.clearStorageData({ storages: ['localstorage'] });
  await check(one, [[`return (await indexedDB.databases()).some((d) => d.name === 'cleared')`, true]]);
  await check(one, [[`localStorage.setItem('kept', 'yes'); return true`, true]]);
  await ses.clearStorageData({ storages: ['indexdb'] });
  await check(one, [[`return [await closing, (await indexedDB.databases()).length, localStorage.getItem('kept'),
    throws(() => conn.transaction('s'))]`, ['closed', 0, 'yes', 'InvalidStateError']]]);
  await check(one, [[`const db = await req(indexedDB.open('cleared')); const out = [db.version, [...db.objectStoreNames]]; db.close(); return out`,
    [1, []]]]);

  two.win.destroy();
  one.win.destroy();
  server.close();
});

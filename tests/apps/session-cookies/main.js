'use strict';

// session.cookies: filters of get, defaults and rejections of set, remove,
// the "changed" event with its causes, and which partitions keep cookies
// across a restart.
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const { app, session } = require('kestrune');
const { runWhenReady } = require('../support/gui');
const { failNow } = require('../support/check');

const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);
const FAR = Math.floor(Date.now() / 1000) + 3600 * 24 * 365;

function run(name, userData) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, `--role=${name}`],
      { stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => code === 0 ? resolve() : reject(new Error(`${name} run exited with ${code}`)));
  });
}

const names = (list) => list.map((c) => c.name).sort();

async function filters (cookies) {
  await cookies.set({ url: 'http://a.example.com/', name: 'host', value: '1' });
  await cookies.set({ url: 'http://a.example.com/', name: 'dom', value: '2', domain: 'example.com', path: '/p' });
  await cookies.set({ url: 'http://b.c.example.com/x/y', name: 'deep', value: '3', httpOnly: true, expirationDate: FAR });
  await cookies.set({ url: 'https://secure.example.com/', name: 'sec', value: '4', secure: true });
  await cookies.set({ url: 'http://xexample.com/', name: 'x', value: '5' });

  // [filter, names expected]
  const rows = [
    [{}, ['deep', 'dom', 'host', 'sec', 'x']],
    [{ url: '' }, ['deep', 'dom', 'host', 'sec', 'x']],
    [{ url: 5 }, ['deep', 'dom', 'host', 'sec', 'x']],
    [{ name: 'dom' }, ['dom']],
    [{ name: 'DOM' }, []],
    [{ domain: 'example.com' }, ['deep', 'dom', 'host', 'sec']],
    [{ domain: '.example.com' }, ['deep', 'dom', 'host', 'sec']],
    [{ domain: 'c.example.com' }, ['deep']],
    [{ domain: '' }, []],
    [{ path: '/p' }, ['dom']],
    [{ path: '/x' }, ['deep']],
    [{ session: true }, ['dom', 'host', 'sec', 'x']],
    [{ session: false }, ['deep']],
    [{ httpOnly: true }, ['deep']],
    [{ secure: true }, ['sec']],
    [{ secure: 'yes' }, ['deep', 'dom', 'host', 'sec', 'x']],
    [{ url: 'http://a.example.com/p/q' }, ['dom', 'host']],
    [{ url: 'http://a.example.com/' }, ['host']],
    [{ url: 'http://b.c.example.com/x/y/z' }, ['deep']],
    [{ url: 'http://secure.example.com/' }, []],
    [{ url: 'https://secure.example.com/', name: 'sec' }, ['sec']],
    [{ domain: 'example.com', session: true, path: '/' }, ['host', 'sec']],
  ];
  for (const [filter, expected] of rows) {
    assert.deepStrictEqual(names(await cookies.get(filter)), expected, JSON.stringify(filter));
  }

  // The objects: properties in order, expirationDate only with an expiry.
  const [dom] = await cookies.get({ name: 'dom' });
  assert.deepStrictEqual(dom, {
    name: 'dom', value: '2', domain: '.example.com', hostOnly: false, path: '/p',
    secure: false, httpOnly: false, session: true, sameSite: 'lax'
  });
  assert.deepStrictEqual(Object.keys(dom),
    ['name', 'value', 'domain', 'hostOnly', 'path', 'secure', 'httpOnly', 'session', 'sameSite']);
  const [deep] = await cookies.get({ name: 'deep' });
  assert.strictEqual(deep.domain, 'b.c.example.com');
  assert.strictEqual(deep.hostOnly, true);
  assert.strictEqual(deep.path, '/x');
  assert.strictEqual(deep.expirationDate, FAR);
  assert.deepStrictEqual(Object.keys(deep).slice(-2), ['expirationDate', 'sameSite']);

  // remove: by URL and name; a cookie that does not exist is no error.
  assert.strictEqual(await cookies.remove('http://a.example.com/p', 'dom'), undefined);
  await cookies.remove('http://a.example.com/', 'nothing');
  await cookies.remove('http://nowhere.example/', 'host');
  assert.deepStrictEqual(names(await cookies.get({})), ['deep', 'host', 'sec', 'x']);
  assert.strictEqual(await cookies.flushStore(), undefined);
  for (const c of await cookies.get({})) await cookies.remove(`http://${c.domain.replace(/^\./, '')}${c.path}`, c.name);
  // The secure one only goes with a secure URL.
  assert.deepStrictEqual(names(await cookies.get({})), ['sec']);
  await cookies.remove('https://secure.example.com/', 'sec');
  assert.deepStrictEqual(await cookies.get({}), []);
}

async function setRules (cookies) {
  // [details, rejection message or null, properties of the stored cookie]
  const rows = [
    [{}, "Missing required option 'url'"],
    [{ url: 7, name: 'a' }, "Missing required option 'url'"],
    [{ url: 'not a url', name: 'a' }, 'Failed to set cookie with an invalid domain attribute'],
    [{ url: 'http://s.test/', name: 'a', sameSite: 'Lax' }, "Failed to convert 'Lax' to an appropriate cookie same site value"],
    [{ url: 'http://s.test/', name: 'a', secure: true }, 'Cannot create a secure cookie from an insecure URL'],
    // no_restriction without secure asks for a secure cookie.
    [{ url: 'http://s.test/', name: 'a', sameSite: 'no_restriction' }, 'Cannot create a secure cookie from an insecure URL'],
    [{ url: 'http://s.test/', name: 'a', domain: 'other.test' }, 'Failed to set cookie with an invalid domain attribute'],
    [{ url: 'http://s.test/', name: 'a', domain: 'com' }, 'Failed to set cookie with an invalid domain attribute'],
    [{ url: 'http://s.test/', name: 'a;b' }, 'Failed to parse cookie'],
    [{ url: 'http://s.test/', name: 'a', value: 'x\ny' }, 'Failed to parse cookie'],
    [{ url: 'http://s.test/', name: 'a', path: 'rel' }, 'Failed to parse cookie'],
    [{ url: 'file:///tmp/x', name: 'a' }, 'Cannot set cookie for current scheme'],
    [{ url: 'https://s.test/', name: '__Host-a', secure: true, path: '/sub' }, 'Failed because the cookie violated prefix rules.'],
    [{ url: 'https://s.test/', name: '__Secure-a', secure: false }, 'Failed because the cookie violated prefix rules.'],
    [{ url: 'https://s.test/', name: '__Host-a', secure: true, domain: 's.test' }, 'Failed because the cookie violated prefix rules.'],
    [{ url: 'http://s.test/d/e', name: 'defaults' }, null,
      { domain: 's.test', path: '/d', secure: false, httpOnly: false, session: true, sameSite: 'lax' }],
    [{ url: 'https://s.test/', name: 'nr', sameSite: 'no_restriction' }, null, { secure: true, sameSite: 'no_restriction' }],
    [{ url: 'https://s.test/', name: 'st', sameSite: 'strict', secure: true }, null, { secure: true, sameSite: 'strict' }],
    [{ url: 'http://s.test/', name: 'ho', httpOnly: true, path: '/' }, null, { httpOnly: true, path: '/' }],
    [{ url: 'http://s.test/', name: 'wrongtypes', value: 5, httpOnly: 'yes', path: 9 }, null, { value: '', httpOnly: false, path: '/' }],
    [{ url: 'https://s.test/', name: '__Host-ok', secure: true, path: '/' }, null, { domain: 's.test', secure: true }],
    [{ url: 'http://s.test/', name: 'frac', expirationDate: FAR + 0.5 }, null, { session: false, expirationDate: FAR + 0.5 }],
  ];
  for (const [details, message, props] of rows) {
    const what = JSON.stringify(details);
    if (message) {
      await assert.rejects(cookies.set(details), { message }, what);
      continue;
    }
    await cookies.set(details);
    const [stored] = await cookies.get({ name: details.name });
    assert.ok(stored, what);
    for (const [key, value] of Object.entries(props)) assert.strictEqual(stored[key], value, `${what} ${key}`);
  }
  // expirationDate 0 is the epoch itself, long gone: nothing is kept.
  await cookies.set({ url: 'http://s.test/', name: 'epoch', value: 'v', expirationDate: 0 });
  assert.deepStrictEqual(await cookies.get({ name: 'epoch' }), []);

  // Arguments of the wrong type throw before any promise.
  assert.throws(() => cookies.get(), TypeError);
  assert.throws(() => cookies.get('x'), TypeError);
  assert.throws(() => cookies.set(null), TypeError);
  assert.throws(() => cookies.remove('http://s.test/'), TypeError);
  assert.throws(() => cookies.remove(1, 'a'), TypeError);
}

async function changes (cookies) {
  const seen = [];
  const listener = (event, cookie, cause, removed) => {
    assert.strictEqual(typeof event.preventDefault, 'function');
    seen.push([cookie.name, cookie.value, cause, removed]);
  };
  cookies.on('changed', listener);
  // The store tells its changes from the network service: they arrive
  // after the calls' answers.
  const settle = async (count) => {
    const deadline = Date.now() + 10000;
    while (seen.length < count && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
  };
  await cookies.set({ url: 'http://ch.test/', name: 'c', value: '1' });
  await cookies.set({ url: 'http://ch.test/', name: 'c', value: '2' });
  await cookies.set({ url: 'http://ch.test/', name: 'c', value: '3', expirationDate: 1 });
  await cookies.set({ url: 'http://ch.test/', name: 'd', value: '4' });
  await cookies.remove('http://ch.test/', 'd');
  await settle(6);
  assert.deepStrictEqual(seen, [
    ['c', '1', 'explicit', false],
    ['c', '1', 'overwrite', true],
    ['c', '2', 'explicit', false],
    ['c', '2', 'expired-overwrite', true],
    ['d', '4', 'explicit', false],
    ['d', '4', 'explicit', true],
  ]);
  // Each session hears its own store only.
  seen.length = 0;
  await session.fromPartition('other').cookies.set({ url: 'http://ch.test/', name: 'e', value: '5' });
  // A change of its own store, told after the other's would have been.
  await cookies.set({ url: 'http://ch.test/', name: 'f', value: '6' });
  await settle(1);
  assert.deepStrictEqual(seen, [['f', '6', 'explicit', false]]);
  cookies.removeListener('changed', listener);
}

if (role === 'write') {
  app.whenReady().then(async () => {
    for (const partition of ['persist:kept', 'scratch']) {
      const cookies = session.fromPartition(partition).cookies;
      await cookies.set({ url: 'http://keep.test/', name: 'long', value: 'v', expirationDate: FAR });
      await cookies.set({ url: 'http://keep.test/', name: 'short', value: 'v' });
      await cookies.flushStore();
    }
    app.exit(0);
  }).catch(failNow);
} else if (role === 'read') {
  app.whenReady().then(async () => {
    // Only lasting cookies of persistent partitions outlive the process.
    assert.deepStrictEqual(names(await session.fromPartition('persist:kept').cookies.get({})), ['long']);
    assert.deepStrictEqual(await session.fromPartition('scratch').cookies.get({}), []);
    app.exit(0);
  }).catch(failNow);
} else {
  runWhenReady(async () => {
    const cookies = session.fromPartition('cookie-tests').cookies;
    assert.strictEqual(cookies, session.fromPartition('cookie-tests').cookies);
    assert.notStrictEqual(cookies, session.defaultSession.cookies);
    assert.strictEqual(cookies.constructor.name, 'Cookies');
    assert.ok(cookies instanceof require('node:events').EventEmitter);
    await filters(cookies);
    await setRules(session.fromPartition('set-rules').cookies);
    await changes(session.fromPartition('changes').cookies);

    const userData = `${process.env.KESTRUNE_TEST_TMP}/restart`;
    await run('write', userData);
    await run('read', userData);
  });
}

'use strict';

// net.request and net.fetch against a loopback server: methods and bodies,
// chunked uploads, redirects in each mode, error statuses, a refused
// connection, an aborted request, Basic logins, how response headers are
// reported, cookies shared with the session's pages, the option checks and
// their messages, certificates the session trusts or not, and requests to
// the application's own schemes.
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { BrowserWindow, net, protocol, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

function readBody (req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString()));
  });
}

// Runs `req` to its end: the response (status, headers, raw headers,
// body), the redirects seen, or the error it failed with.
function run (req, body) {
  return withTimeout(new Promise((resolve) => {
    const result = { redirects: [], events: [] };
    req.on('redirect', (status, method, url) => {
      result.redirects.push([status, method, url]);
    });
    req.on('response', (res) => {
      result.events.push('response');
      result.status = res.statusCode;
      result.statusMessage = res.statusMessage;
      result.headers = res.headers;
      result.rawHeaders = res.rawHeaders;
      result.httpVersion = res.httpVersion;
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        result.body = Buffer.concat(chunks).toString();
        resolve(result);
      });
      res.on('error', () => {});
    });
    req.on('finish', () => result.events.push('finish'));
    req.on('error', (error) => {
      result.error = error.message;
      resolve(result);
    });
    req.end(body);
  }), `request ${req._urlLoaderOptions.url}`);
}

function selfSignedCertificate () {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'net-request-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const result = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

runWhenReady(async () => {
  const firstChunkSeen = {};
  firstChunkSeen.promise = new Promise((resolve) => { firstChunkSeen.resolve = resolve; });
  const server = http.createServer(async (req, res) => {
    if (req.url === '/stream') {
      let text = '';
      req.on('data', (c) => {
        text += c;
        firstChunkSeen.resolve();
      });
      req.on('end', () => res.end(`streamed ${text}`));
      return;
    }
    const body = await readBody(req);
    const url = new URL(req.url, 'http://x');
    const echo = () => {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ method: req.method, url: req.url, body, headers: req.headers }));
    };
    switch (url.pathname) {
      case '/echo': return echo();
      case '/status': {
        const code = Number(url.searchParams.get('code'));
        res.writeHead(code, { 'Content-Type': 'text/plain' });
        return res.end(`body of ${code}`);
      }
      case '/redirect': {
        const n = Number(url.searchParams.get('n') || 1);
        res.writeHead(Number(url.searchParams.get('code') || 302), {
          Location: n > 1 ? `/redirect?n=${n - 1}` : '/echo'
        });
        return res.end();
      }
      case '/headers':
        res.writeHead(200, [
          ['Set-Cookie', 'one=1; Path=/'], ['Cache-Control', 'no-cache'],
          ['X-Twice', 'a'], ['Content-Type', 'text/plain'],
          ['Set-Cookie', 'two=2; Path=/'], ['X-Twice', 'b'], ['Cache-Control', 'no-store']
        ]);
        return res.end('headers');
      case '/auth': {
        const expected = 'Basic ' + Buffer.from('user:secret').toString('base64');
        if (req.headers.authorization !== expected) {
          res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="kingdom"' });
          return res.end('who are you');
        }
        return res.end('welcome');
      }
      case '/set-cookie':
        res.setHeader('Set-Cookie', `${url.searchParams.get('name')}=${url.searchParams.get('value')}; Path=/`);
        res.setHeader('Content-Type', 'text/html');
        return res.end('<p>cookie set');
      case '/no-content':
        res.writeHead(204);
        return res.end();
      case '/silent':
        return;
      case '/hang':
        res.writeHead(200, { 'Content-Type': 'text/plain' });
        res.write('first part');
        return;
      default:
        res.writeHead(404);
        return res.end();
    }
  });
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;

  // Methods and bodies: the server sees each as sent.
  for (const [method, body] of [['GET', undefined], ['POST', 'posted text'], ['PUT', 'put text'],
    ['PATCH', Buffer.from([0xe2, 0x82, 0xac]).toString()], ['DELETE', undefined], ['OPTIONS', undefined]]) {
    const r = await run(net.request({ method, url: `${base}/echo?m=${method}` }), body);
    assert.strictEqual(r.status, 200, method);
    const seen = JSON.parse(r.body);
    assert.strictEqual(seen.method, method);
    assert.strictEqual(seen.url, `/echo?m=${method}`);
    assert.strictEqual(seen.body, body || '', method);
    assert.deepStrictEqual(r.events, ['finish', 'response'], method);
  }
  // A method in lower case is sent upper-cased; HEAD gets no body.
  const head = await run(net.request({ method: 'head', url: `${base}/echo` }));
  assert.strictEqual(head.status, 200);
  assert.strictEqual(head.body, '');

  // A URL assembled from its parts, and several writes collected.
  {
    const req = net.request({ method: 'POST', protocol: 'http:', hostname: '127.0.0.1', port, path: '/echo?a=b' });
    req.write('one,');
    req.write(Buffer.from('two,'));
    const r = await run(req, 'three');
    const seen = JSON.parse(r.body);
    assert.strictEqual(seen.url, '/echo?a=b');
    assert.strictEqual(seen.body, 'one,two,three');
    assert.strictEqual(seen.headers['content-length'], '13');
  }

  // Chunked uploads: the body goes out chunked, in order.
  {
    const req = net.request({ method: 'POST', url: `${base}/echo` });
    req.chunkedEncoding = true;
    assert.throws(() => { req.chunkedEncoding = false; }, { message: 'chunkedEncoding can only be set once' });
    const progress = [];
    req.on('upload-progress', (current, total) => progress.push([current, total]));
    req.write('alpha ');
    req.write(Buffer.from('beta '));
    assert.throws(() => req.setHeader('X-Late', '1'), { message: "Can't set headers after they are sent" });
    assert.throws(() => { req.chunkedEncoding = true; }, { message: 'chunkedEncoding can only be set before the request is started' });
    const r = await run(req, 'gamma');
    const seen = JSON.parse(r.body);
    assert.strictEqual(seen.body, 'alpha beta gamma');
    assert.strictEqual(seen.headers['transfer-encoding'], 'chunked');
    assert.strictEqual(seen.headers['content-length'], undefined);
    assert.ok(progress.length > 0, 'no upload progress');
    assert.deepStrictEqual(req.getUploadProgress(), { active: true, started: true, ...{ current: progress.at(-1)[0], total: progress.at(-1)[1] } });

    // The chunks go out as they are written: the server has the first
    // before the second exists.
    const streamed = net.request({ method: 'POST', url: `${base}/stream` });
    streamed.chunkedEncoding = true;
    const answer = new Promise((resolve, reject) => {
      streamed.on('response', (res) => {
        let text = '';
        res.on('data', (c) => { text += c; });
        res.on('end', () => resolve(text));
      });
      streamed.on('error', reject);
    });
    streamed.write('first chunk;');
    await withTimeout(firstChunkSeen.promise, 'the first chunk at the server');
    streamed.end('second chunk');
    assert.strictEqual(await withTimeout(answer, 'the streamed answer'), 'streamed first chunk;second chunk');

    // A streamed body cannot go out twice: a redirect that keeps it fails,
    // one that drops it goes on.
    const chunkedTo = async (code) => {
      const req = net.request({ method: 'POST', url: `${base}/redirect?code=${code}` });
      req.chunkedEncoding = true;
      req.write('once');
      return run(req);
    };
    assert.strictEqual((await chunkedTo(307)).error, 'net::ERR_UPLOAD_STREAM_REWIND_NOT_SUPPORTED');
    const dropped = await chunkedTo(303);
    assert.deepStrictEqual([dropped.status, JSON.parse(dropped.body).method], [200, 'GET']);

    // No write at all: an empty chunked body.
    const empty = net.request({ method: 'POST', url: `${base}/echo` });
    empty.chunkedEncoding = true;
    const nothing = JSON.parse((await run(empty)).body);
    assert.deepStrictEqual([nothing.body, nothing.headers['transfer-encoding']], ['', 'chunked']);
  }

  // Redirects in each mode.
  {
    const follow = await run(net.request(`${base}/redirect?n=2`));
    assert.strictEqual(follow.status, 200);
    assert.strictEqual(JSON.parse(follow.body).url, '/echo');
    assert.deepStrictEqual(follow.redirects, [[302, 'GET', `${base}/redirect?n=1`], [302, 'GET', `${base}/echo`]]);

    // 303 turns a POST into a GET without its body; 307 keeps both.
    const see = await run(net.request({ method: 'POST', url: `${base}/redirect?code=303` }), 'data');
    assert.deepStrictEqual([JSON.parse(see.body).method, JSON.parse(see.body).body], ['GET', '']);
    const keep = await run(net.request({ method: 'POST', url: `${base}/redirect?code=307` }), 'data');
    assert.deepStrictEqual([JSON.parse(keep.body).method, JSON.parse(keep.body).body], ['POST', 'data']);

    const error = await run(net.request({ url: `${base}/redirect`, redirect: 'error' }));
    assert.strictEqual(error.error, "Attempted to redirect, but redirect policy was 'error'");
    assert.strictEqual(error.status, undefined);

    const cancelled = await run(net.request({ url: `${base}/redirect`, redirect: 'manual' }));
    assert.strictEqual(cancelled.error, 'Redirect was cancelled');
    assert.deepStrictEqual(cancelled.redirects, [[302, 'GET', `${base}/echo`]]);

    const manual = net.request({ url: `${base}/redirect?n=2`, redirect: 'manual' });
    assert.throws(() => manual.followRedirect(), { message: 'followRedirect() called, but was not waiting for a redirect' });
    manual.on('redirect', () => manual.followRedirect());
    const followed = await run(manual);
    assert.strictEqual(followed.status, 200);
    assert.strictEqual(followed.redirects.length, 2);
  }

  // Error statuses are responses with their bodies.
  for (const code of [400, 404, 418, 500, 503]) {
    const r = await run(net.request(`${base}/status?code=${code}`));
    assert.deepStrictEqual([r.status, r.body, r.error], [code, `body of ${code}`, undefined]);
  }

  // Network failures are errors.
  {
    const closed = http.createServer();
    const closedPort = await listen(closed);
    await new Promise((resolve) => closed.close(resolve));
    const refused = await run(net.request(`http://127.0.0.1:${closedPort}/`));
    assert.strictEqual(refused.error, 'net::ERR_CONNECTION_REFUSED');
    await assert.rejects(net.fetch(`http://127.0.0.1:${closedPort}/`), { message: 'net::ERR_CONNECTION_REFUSED' });
  }

  // abort(): "abort" and "close", and no error, even mid-body.
  {
    const req = net.request(`${base}/hang`);
    const events = [];
    const done = new Promise((resolve) => req.on('abort', resolve));
    req.on('abort', () => events.push('abort'));
    req.on('error', (e) => events.push(`error ${e.message}`));
    req.on('response', (res) => {
      events.push('response');
      res.on('error', () => {});
      res.once('data', (chunk) => {
        events.push(`data ${chunk}`);
        req.abort();
      });
    });
    req.end();
    await withTimeout(done, 'abort');
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepStrictEqual(events, ['response', 'data first part', 'abort']);
    // Aborted before it started: no request reaches the network at all.
    const early = net.request(`${base}/echo`);
    let responded = false;
    early.on('response', () => { responded = true; });
    early.abort();
    early.end();
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.strictEqual(responded, false);
  }

  // Logins: answered through "login", declined without a listener.
  {
    const req = net.request(`${base}/auth`);
    const infos = [];
    req.on('login', (authInfo, callback) => {
      infos.push(authInfo);
      callback('user', 'secret');
      assert.throws(() => callback('user', 'secret'), /more than once/);
    });
    const r = await run(req);
    assert.deepStrictEqual([r.status, r.body], [200, 'welcome']);
    assert.deepStrictEqual(infos, [{ isProxy: false, scheme: 'basic', host: '127.0.0.1', port, realm: 'kingdom' }]);
    // The session keeps what a login gave; another session knows nothing.
    const again = await run(net.request(`${base}/auth`));
    assert.deepStrictEqual([again.status, infos.length], [200, 1]);
    const declined = await run(net.request({ url: `${base}/auth`, partition: 'no-login' }));
    assert.deepStrictEqual([declined.status, declined.body], [401, 'who are you']);
    const wrong = net.request({ url: `${base}/auth`, partition: 'no-login' });
    let asked = 0;
    wrong.on('login', (info, callback) => { asked++; callback(); });
    const r2 = await run(wrong);
    assert.deepStrictEqual([r2.status, asked], [401, 1]);
  }

  // Response headers: set-cookie as a list, single-value names first only,
  // the rest joined; rawHeaders with every line.
  {
    const r = await run(net.request(`${base}/headers`));
    assert.strictEqual(r.headers['content-type'], 'text/plain');
    assert.strictEqual(r.headers['cache-control'], 'no-cache, no-store');
    assert.strictEqual(r.headers['x-twice'], 'a, b');
    assert.deepStrictEqual(r.headers['set-cookie'], ['one=1; Path=/', 'two=2; Path=/']);
    // Repeated lines keep their order among themselves.
    const raw = [];
    for (let i = 0; i < r.rawHeaders.length; i += 2) raw.push([r.rawHeaders[i].toLowerCase(), r.rawHeaders[i + 1]]);
    const valuesOf = (name) => raw.filter(([n]) => n === name).map(([, v]) => v);
    assert.deepStrictEqual(valuesOf('cache-control'), ['no-cache', 'no-store']);
    assert.deepStrictEqual(valuesOf('x-twice'), ['a', 'b']);
    assert.deepStrictEqual(valuesOf('set-cookie'), ['one=1; Path=/', 'two=2; Path=/']);
    assert.strictEqual(r.httpVersion, '1.1');
    assert.strictEqual(r.statusMessage, 'OK');
  }

  // Request headers: set, read and removed before the start; forbidden and
  // malformed ones refused with their messages.
  {
    const req = net.request(`${base}/echo`);
    req.setHeader('X-One', 'first');
    req.setHeader('x-one', 'second');
    req.setHeader('X-Two', 2);
    req.setHeader('X-Gone', 'soon');
    assert.strictEqual(req.getHeader('X-ONE'), 'second');
    req.removeHeader('x-gone');
    assert.strictEqual(req.getHeader('x-gone'), undefined);
    const r = await run(req);
    const seen = JSON.parse(r.body).headers;
    assert.deepStrictEqual([seen['x-one'], seen['x-two'], seen['x-gone']], ['second', '2', undefined]);
    assert.throws(() => req.removeHeader('x-one'), { message: "Can't remove headers after they are sent" });
  }

  // The option and header checks, each with its message.
  const fresh = () => net.request(`${base}/echo`);
  const kBad = [
    [() => net.request({ url: `${base}/`, redirect: 'sometimes' }), Error, 'redirect mode should be one of follow, error or manual'],
    [() => net.request({ url: `${base}/`, headers: 'x' }), TypeError, 'headers must be an object'],
    [() => net.request({ url: `${base}/`, headers: { 'bad name': 'v' } }), Error, "Invalid header name: 'bad name'"],
    [() => net.request({ url: `${base}/`, headers: { good: 'a\nb' } }), Error, "Invalid value for header 'good': 'a\nb'"],
    [() => net.request({ hostname: '127.0.0.1', path: '/a b' }), TypeError, 'Request path contains unescaped characters'],
    [() => net.request({ url: `${base}/`, session: {} }), TypeError, '`session` should be an instance of the Session class'],
    [() => net.request({ url: `${base}/`, partition: 7 }), TypeError, '`partition` should be a string'],
    [() => net.request('ftp://127.0.0.1/'), Error, 'ClientRequest only supports http: and https: protocols'],
    [() => net.request('kapp://host/'), Error, 'ClientRequest only supports http: and https: protocols'],
    [() => net.request({ url: `${base}/`, credentials: 'same-origin' }), Error, 'credentials: same-origin requires origin to be set'],
    [() => fresh().setHeader(5, 'v'), TypeError, '`name` should be a string in setHeader(name, value)'],
    [() => fresh().setHeader('X-A'), Error, '`value` required in setHeader("X-A", value)'],
    [() => fresh().setHeader('X A', 'v'), Error, "Invalid header name: 'X A'"],
    [() => fresh().getHeader(), Error, '`name` is required for getHeader(name)'],
    [() => fresh().removeHeader(), Error, '`name` is required for removeHeader(name)'],
    [() => net.request({ url: 'not a url' }), TypeError, /Invalid URL/]
  ];
  for (const [fn, type, message] of kBad) {
    assert.throws(fn, (error) => {
      assert.ok(error, String(message));
      assert.ok(error instanceof type, `${error} is not a ${type.name}`);
      if (message instanceof RegExp) assert.match(error.message, message);
      else assert.strictEqual(error.message, message);
      return true;
    });
  }
  // The binding itself refuses what the module never gives it.
  const binding = process._linkedBinding('kestrune_common_net');
  assert.throws(() => binding.createURLLoader(5), { name: 'TypeError', message: 'Expected a dictionary' });
  assert.throws(() => binding.createURLLoader({ url: 'nothing' }), { name: 'TypeError', message: 'Invalid URL' });
  assert.throws(() => binding.createURLLoader({ url: `${base}/`, extraHeaders: { 'a b': 'c' } }),
    { name: 'TypeError', message: 'Invalid header name or value' });
  for (const [name, valid] of [['', false], ['X-Good_1', true], ['has space', false], ['has:colon', false], ['`~!', true]]) {
    assert.strictEqual(binding.isValidHeaderName(name), valid, name);
  }
  for (const [value, valid] of [['', true], ['tab\there', true], ['cr\rhere', false], ['lf\nhere', false], ['nul\0here', false]]) {
    assert.strictEqual(binding.isValidHeaderValue(value), valid, JSON.stringify(value));
  }
  assert.strictEqual(binding.fileURLToFilePath('file:///tmp/a%20b'), '/tmp/a b');
  assert.throws(() => binding.fileURLToFilePath('https://host/'), { message: 'Failed to convert URL to file path' });
  assert.strictEqual(typeof net.isOnline(), 'boolean');
  assert.strictEqual(net.online, net.isOnline());

  // Cookies: none sent or kept unless asked for; the session's cookies
  // are the ones its pages have.
  {
    const ses = session.fromPartition('cookie-jar');
    const win = new BrowserWindow({ show: false, webPreferences: { session: ses } });
    await win.loadURL(`${base}/set-cookie?name=page&value=from-page`);
    win.destroy();
    const plain = JSON.parse((await run(net.request({ url: `${base}/echo`, session: ses }))).body);
    assert.strictEqual(plain.headers.cookie, undefined);
    const withCookies = JSON.parse((await run(net.request({ url: `${base}/echo`, session: ses, useSessionCookies: true }))).body);
    assert.strictEqual(withCookies.headers.cookie, 'page=from-page');
    const included = JSON.parse((await run(net.request({ url: `${base}/echo`, partition: 'cookie-jar', credentials: 'include' }))).body);
    assert.strictEqual(included.headers.cookie, 'page=from-page');
    const omitted = JSON.parse((await run(net.request({ url: `${base}/echo`, session: ses, credentials: 'omit' }))).body);
    assert.strictEqual(omitted.headers.cookie, undefined);
    // A cookie set on a blocked request is not kept; one set with the
    // session's cookies is, and the pages see it.
    await run(net.request({ url: `${base}/set-cookie?name=blocked&value=1`, session: ses }));
    await run(net.request({ url: `${base}/set-cookie?name=kept&value=2`, session: ses, useSessionCookies: true }));
    const names = (await ses.cookies.get({ url: base })).map((c) => c.name).sort();
    assert.deepStrictEqual(names, ['kept', 'page']);
    const other = JSON.parse((await run(net.request({ url: `${base}/echo`, useSessionCookies: true }))).body);
    assert.strictEqual(other.headers.cookie, undefined, 'the default session has its own jar');
  }

  // fetch: the Fetch API's shape on the same stack.
  {
    const res = await net.fetch(`${base}/echo`, { method: 'POST', body: 'fetched', headers: { 'X-Fetch': 'yes' } });
    assert.ok(res instanceof Response);
    assert.strictEqual(res.status, 200);
    assert.strictEqual(res.headers.get('content-type'), 'application/json');
    const seen = await res.json();
    assert.deepStrictEqual([seen.method, seen.body, seen.headers['x-fetch']], ['POST', 'fetched', 'yes']);
    const empty = await net.fetch(`${base}/no-content`);
    assert.deepStrictEqual([empty.status, empty.body], [204, null]);
    const missing = await session.defaultSession.fetch(`${base}/status?code=404`);
    assert.deepStrictEqual([missing.status, missing.ok, await missing.text()], [404, false, 'body of 404']);
    const redirected = await net.fetch(`${base}/redirect`, { redirect: 'error' }).catch((e) => e);
    assert.strictEqual(redirected.message, "Attempted to redirect, but redirect policy was 'error'");
    const controller = new AbortController();
    const pending = net.fetch(`${base}/silent`, { signal: controller.signal });
    setTimeout(() => controller.abort(), 50);
    await assert.rejects(pending, { name: 'AbortError' });
    const aborted = new AbortController();
    aborted.abort();
    await assert.rejects(net.fetch(`${base}/echo`, { signal: aborted.signal }), { name: 'AbortError' });
  }

  // Certificates: an untrusted one fails the request (a net request never
  // overrides the error); the session's verifier may accept it.
  {
    const secure = https.createServer(selfSignedCertificate(), (req, res) => res.end('secret place'));
    const securePort = await listen(secure);
    const url = `https://127.0.0.1:${securePort}/`;
    const ses = session.fromPartition('certificates');
    const refused = await run(net.request({ url, session: ses }));
    assert.strictEqual(refused.error, 'net::ERR_CERT_AUTHORITY_INVALID');
    await assert.rejects(ses.fetch(url), { message: 'net::ERR_CERT_AUTHORITY_INVALID' });
    const asked = [];
    ses.setCertificateVerifyProc((request, callback) => {
      asked.push(request.hostname);
      callback(0);
    });
    const accepted = await run(net.request({ url, session: ses }));
    assert.deepStrictEqual([accepted.status, accepted.body], [200, 'secret place']);
    assert.strictEqual(await (await ses.fetch(url)).text(), 'secret place');
    assert.ok(asked.includes('127.0.0.1'));
    secure.close();
  }

  // The application's schemes: served by their handlers for fetch, and a
  // handler may pass a request on to the network unchanged.
  {
    protocol.handle('kapp', (request) => new Response(`kapp says ${new URL(request.url).pathname}`, {
      headers: { 'Content-Type': 'text/plain' }
    }));
    const res = await net.fetch('kapp://host/hello');
    assert.deepStrictEqual([res.status, await res.text()], [200, 'kapp says /hello']);
    protocol.unhandle('kapp');

    const ses = session.fromPartition('pass-through');
    const seen = [];
    ses.protocol.handle('http', (request) => {
      seen.push(request.url);
      return ses.fetch(request, { bypassCustomProtocolHandlers: true });
    });
    const passed = await ses.fetch(`${base}/echo?through=handler`);
    assert.strictEqual(JSON.parse(await passed.text()).url, '/echo?through=handler');
    assert.deepStrictEqual(seen, [`${base}/echo?through=handler`]);
    ses.protocol.unhandle('http');
  }
});

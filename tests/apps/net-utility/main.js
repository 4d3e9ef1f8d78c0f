'use strict';

// A utility process's net module: its requests go through the browser's
// network service (the default session's cookies and logins), its
// lookups through the browser's resolver.
const assert = require('node:assert');
const http = require('node:http');
const path = require('node:path');
const { session, utilityProcess } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

runWhenReady(async () => {
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString();
      if (req.url === '/redirect') {
        res.writeHead(302, { Location: '/echo' });
        return res.end();
      }
      if (req.url === '/missing') {
        res.writeHead(404);
        return res.end('not here');
      }
      if (req.url === '/auth') {
        if (req.headers.authorization !== 'Basic ' + Buffer.from('user:secret').toString('base64')) {
          res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="child"' });
          return res.end('no');
        }
        return res.end('in');
      }
      res.end(JSON.stringify({ method: req.method, body, headers: req.headers }));
    });
  });
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}`;
  const closed = http.createServer();
  const closedPort = await listen(closed);
  await new Promise((resolve) => closed.close(resolve));
  await session.defaultSession.cookies.set({ url: base, name: 'shared', value: 'with-child' });

  const child = utilityProcess.fork(path.join(__dirname, 'child.js'), [base, `http://127.0.0.1:${closedPort}/`]);
  const [report] = await withTimeout(new Promise((resolve) => child.once('message', (...args) => resolve(args))), 'the child report');
  assert.strictEqual(report.failed, undefined, report.failed);
  assert.deepStrictEqual(report.modules, ['net']);

  const echoed = (r) => JSON.parse(r.body);
  assert.deepStrictEqual([report.post.status, echoed(report.post).method, echoed(report.post).body], [200, 'POST', 'from the child']);
  assert.strictEqual(echoed(report.chunked).body, 'part one, part two');
  assert.strictEqual(echoed(report.chunked).headers['transfer-encoding'], 'chunked');
  assert.deepStrictEqual([report.redirect.status, report.redirect.redirects, echoed(report.redirect).method], [200, 1, 'GET']);
  assert.deepStrictEqual([report.missing.status, report.missing.body], [404, 'not here']);
  assert.deepStrictEqual([report.login.status, report.login.body, report.login.login.realm], [200, 'in', 'child']);
  assert.strictEqual(echoed(report.cookies).headers.cookie, 'shared=with-child');
  assert.strictEqual(report.refused.error, 'net::ERR_CONNECTION_REFUSED');
  // Sessions and partitions are the browser's business: ignored here.
  assert.strictEqual(report.partition.status, 200);
  assert.strictEqual(report.scheme, 'ClientRequest only supports http: and https: protocols');
  assert.deepStrictEqual(report.fetch, { status: 200, body: 'fetched' });
  assert.deepStrictEqual([...new Set(report.resolved.endpoints.map((e) => e.family))].sort(), ['ipv4', 'ipv6']);
  assert.deepStrictEqual(report.v4.endpoints, [{ address: '127.0.0.1', family: 'ipv4' }]);
  assert.strictEqual(report.unresolved, 'net::ERR_NAME_NOT_RESOLVED');
  assert.strictEqual(report.online, 'boolean');
  child.kill();
});

'use strict';

// Host and proxy resolution for script: resolveHost of the local host in
// each family and with the options that choose one, names that do not
// exist; and requests of the net module going DIRECT, through a fixed
// proxy and through a proxy script, with resolveProxy saying the same.
const assert = require('node:assert');
const http = require('node:http');
const { net, session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

function get (options) {
  return withTimeout(new Promise((resolve, reject) => {
    const req = net.request(options);
    req.on('response', (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(body));
    });
    req.on('error', reject);
    req.end();
  }), `request of ${options.url}`);
}

runWhenReady(async () => {
  // resolveHost: the local host has a loopback address in each family.
  const both = await net.resolveHost('localhost');
  const families = new Set(both.endpoints.map((e) => e.family));
  assert.deepStrictEqual([...families].sort(), ['ipv4', 'ipv6']);
  for (const endpoint of both.endpoints) {
    assert.deepStrictEqual(Object.keys(endpoint).sort(), ['address', 'family']);
    assert.ok(['127.0.0.1', '::1'].includes(endpoint.address), endpoint.address);
  }
  const kQueries = [
    [{ queryType: 'A' }, ['ipv4']],
    [{ queryType: 'AAAA' }, ['ipv6']],
    // Unknown strings leave the default: both families.
    [{ queryType: 'a' }, ['ipv4', 'ipv6']],
    [{ queryType: 'A', source: 'system', cacheUsage: 'disallowed', secureDnsPolicy: 'disable' }, ['ipv4']],
    ['A', ['ipv4', 'ipv6']],
    [null, ['ipv4', 'ipv6']]
  ];
  for (const [options, expected] of kQueries) {
    const { endpoints } = await session.defaultSession.resolveHost('localhost', options);
    assert.deepStrictEqual([...new Set(endpoints.map((e) => e.family))].sort(), expected, JSON.stringify(options));
  }
  const v4 = await net.resolveHost('127.0.0.1');
  assert.deepStrictEqual(v4.endpoints, [{ address: '127.0.0.1', family: 'ipv4' }]);
  for (const name of ['no-such-host.invalid', '']) {
    await assert.rejects(net.resolveHost(name), { message: 'net::ERR_NAME_NOT_RESOLVED' }, name);
  }
  assert.throws(() => net.resolveHost(5), TypeError);

  // A target that answers itself, and a proxy that says it carried the
  // request (for hosts that exist nowhere else).
  const target = http.createServer((req, res) => res.end(`direct ${req.url}`));
  const targetPort = await listen(target);
  const carried = [];
  let pac = '';
  const proxy = http.createServer((req, res) => {
    if (req.url === '/proxy.pac') {
      res.setHeader('Content-Type', 'application/x-ns-proxy-autoconfig');
      return res.end(pac);
    }
    carried.push(req.url);
    res.end(`proxied ${req.url}`);
  });
  const proxyPort = await listen(proxy);

  const kRoutes = [
    { name: 'direct', config: { mode: 'direct' }, url: `http://127.0.0.1:${targetPort}/a`, proxies: 'DIRECT', body: 'direct /a', carried: [] },
    { name: 'fixed', config: { proxyRules: `http=127.0.0.1:${proxyPort}` }, url: 'http://only-via-proxy.test/b', proxies: `PROXY 127.0.0.1:${proxyPort}`, body: 'proxied http://only-via-proxy.test/b', carried: ['http://only-via-proxy.test/b'] },
    {
      name: 'script',
      pac: `function FindProxyForURL(url, host) { return host === 'scripted.test' ? 'PROXY 127.0.0.1:${proxyPort}' : 'DIRECT'; }`,
      config: { pacScript: `http://127.0.0.1:${proxyPort}/proxy.pac` },
      url: 'http://scripted.test/c',
      proxies: `PROXY 127.0.0.1:${proxyPort}`,
      body: 'proxied http://scripted.test/c',
      carried: ['http://scripted.test/c']
    },
    {
      name: 'script says direct',
      pac: 'function FindProxyForURL(url, host) { return "DIRECT"; }',
      config: { pacScript: `http://127.0.0.1:${proxyPort}/proxy.pac` },
      url: `http://127.0.0.1:${targetPort}/d`,
      proxies: 'DIRECT',
      body: 'direct /d',
      carried: []
    }
  ];
  for (const route of kRoutes) {
    const ses = session.fromPartition(`proxy-${route.name}`);
    pac = route.pac || '';
    carried.length = 0;
    await ses.setProxy(route.config);
    assert.strictEqual(await ses.resolveProxy(route.url), route.proxies, route.name);
    assert.strictEqual(await get({ url: route.url, session: ses }), route.body, route.name);
    assert.deepStrictEqual(carried, route.carried, route.name);
  }
  // Lookups of one session are answered in the order asked.
  const ses = session.fromPartition('proxy-fixed');
  const order = [];
  await Promise.all(['http://x.test/', 'https://y.test/', 'http://z.test/'].map((u, i) =>
    ses.resolveProxy(u).then((answer) => order.push([i, answer]))));
  assert.deepStrictEqual(order, [[0, `PROXY 127.0.0.1:${proxyPort}`], [1, 'DIRECT'], [2, `PROXY 127.0.0.1:${proxyPort}`]]);
});

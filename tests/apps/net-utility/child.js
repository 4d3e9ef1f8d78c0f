'use strict';

// Runs in the utility process: requests, fetches and lookups through the
// browser's network service, reported back to the parent.
const { net } = require('kestrune');

const base = process.argv[2];

function request (options, body) {
  return new Promise((resolve) => {
    const req = net.request(options);
    const result = { redirects: 0 };
    req.on('redirect', () => { result.redirects++; });
    req.on('login', (info, callback) => { result.login = info; callback('user', 'secret'); });
    req.on('response', (res) => {
      result.status = res.statusCode;
      result.cookie = res.headers['set-cookie'];
      let text = '';
      res.on('data', (c) => { text += c; });
      res.on('end', () => { result.body = text; resolve(result); });
    });
    req.on('error', (error) => { result.error = error.message; resolve(result); });
    if (options.chunked) {
      req.chunkedEncoding = true;
      req.write('part one, ');
    }
    req.end(body);
  });
}

async function main () {
  const report = {};
  report.modules = Object.keys(require('kestrune'));
  report.post = await request({ method: 'POST', url: `${base}/echo` }, 'from the child');
  report.chunked = await request({ method: 'PUT', url: `${base}/echo`, chunked: true }, 'part two');
  report.redirect = await request({ url: `${base}/redirect` });
  report.missing = await request({ url: `${base}/missing` });
  report.login = await request({ url: `${base}/auth` });
  report.cookies = await request({ url: `${base}/echo`, useSessionCookies: true });
  report.refused = await request({ url: process.argv[3] });
  report.partition = await request({ url: `${base}/echo`, partition: 7, session: 'ignored here' });
  try {
    net.request('kapp://x/');
  } catch (error) {
    report.scheme = error.message;
  }
  const fetched = await net.fetch(`${base}/echo`, { method: 'POST', body: 'fetched' });
  report.fetch = { status: fetched.status, body: JSON.parse(await fetched.text()).body };
  report.resolved = await net.resolveHost('localhost');
  report.v4 = await net.resolveHost('localhost', { queryType: 'A' });
  report.unresolved = await net.resolveHost('no-such-host.invalid').catch((error) => error.message);
  report.online = typeof net.online;
  process.parentPort.postMessage(report);
}

main().catch((error) => {
  process.parentPort.postMessage({ failed: String(error && error.stack) });
});

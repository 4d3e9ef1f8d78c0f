'use strict';

// fetch() on ClientRequest: the session's cookies, proxies, certificates
// and scheme handlers, in the Fetch API's shape.
const { Readable, Writable } = require('stream');
const { allowAnyProtocol } = require('../../common/api/net-client-request');

function createDeferredPromise () {
  let res;
  let rej;
  const promise = new Promise((resolve, reject) => {
    res = resolve;
    rej = reject;
  });
  return { promise, resolve: res, reject: rej };
}

function abortReason (signal) {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function fetchWithSession (input, init = undefined, session, request) {
  const p = createDeferredPromise();
  let req;
  try {
    req = new Request(input, init);
  } catch (e) {
    p.reject(e);
    return p.promise;
  }

  const cancelBody = () => {
    if (req.body && req.body instanceof ReadableStream && !req.bodyUsed) {
      req.body.cancel().catch((err) => {
        if (err.code !== 'ERR_INVALID_STATE') throw err;
      });
    }
  };

  if (req.signal.aborted) {
    p.reject(abortReason(req.signal));
    cancelBody();
    return p.promise;
  }

  let locallyAborted = false;
  let r;
  // The caller's signal, not the Request's: that one follows the caller's
  // only weakly and can be collected with the Request while the load runs,
  // taking the abort with it.
  const signal = init && init.signal !== undefined
    ? init.signal
    : (input instanceof Request ? input.signal : null);
  if (signal) {
    signal.addEventListener('abort', () => {
      locallyAborted = true;
      p.reject(abortReason(signal));
      cancelBody();
      if (r) r.abort();
    }, { once: true });
  }

  const origin = req.headers.get('origin') ?? undefined;
  // "same-origin" means nothing without an origin to compare with.
  const credentials = req.credentials === 'same-origin' && !origin ? 'include' : req.credentials;

  r = request(allowAnyProtocol({
    session,
    method: req.method,
    url: req.url,
    origin,
    credentials,
    cache: req.cache,
    referrerPolicy: req.referrerPolicy,
    redirect: req.redirect
  }));
  r._urlLoaderOptions.bypassCustomProtocolHandlers = !!(init && init.bypassCustomProtocolHandlers);

  if (req.mode && (req.mode !== 'cors' || origin)) {
    r.setHeader('Sec-Fetch-Mode', req.mode);
  }
  for (const [k, v] of req.headers) {
    r.setHeader(k, v);
  }

  r.on('response', (resp) => {
    if (locallyAborted) return;
    const headers = new Headers();
    for (const [k, v] of Object.entries(resp.headers)) {
      headers.set(k, Array.isArray(v) ? v.join(', ') : v);
    }
    const nullBodyStatus = [101, 204, 205, 304];
    const body = nullBodyStatus.includes(resp.statusCode) || req.method === 'HEAD' ? null : Readable.toWeb(resp);
    const rResp = new Response(body, {
      headers,
      status: resp.statusCode,
      statusText: resp.statusMessage
    });
    Object.defineProperty(rResp, '__original_resp', { value: resp });
    p.resolve(rResp);
  });

  r.on('error', (err) => {
    p.reject(err);
  });

  if (!req.body?.pipeTo(Writable.toWeb(r)).then(() => r.end())) { r.end(); }

  return p.promise;
}

module.exports = { fetchWithSession };

// Runs the case it is sent and answers with what the request saw: the
// states and events in order, and the response.
function run(setup, send) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    const seen = [];
    const note = (e) => seen.push(e.type === 'readystatechange' ? `rs${xhr.readyState}` : e.type);
    for (const type of ['loadstart', 'progress', 'load', 'error', 'abort', 'timeout'])
      xhr.addEventListener(type, note);
    xhr.onreadystatechange = note;
    xhr.onloadend = (e) => {
      note(e);
      let body;
      try { body = xhr.response; } catch (err) { body = err.name; }
      if (body instanceof ArrayBuffer) body = `ArrayBuffer(${body.byteLength})`;
      if (body instanceof Blob) body = `Blob(${body.size},${body.type})`;
      if (body && typeof body === 'object') body = JSON.stringify(body);
      resolve({ seen: seen.join(' '), status: xhr.status, statusText: xhr.statusText, body, url: xhr.responseURL,
        header: xhr.getResponseHeader('x-echo'), all: xhr.getAllResponseHeaders().includes('x-echo: ') });
    };
    setup(xhr);
    send(xhr);
  });
}

// A synchronous request: what it saw by the time send() returned, and
// whether a timer due meanwhile ran (it must not: the worker waits).
function runSync(setup, body) {
  const xhr = new XMLHttpRequest();
  const seen = [];
  const note = (e) => seen.push(e.type === 'readystatechange' ? `rs${xhr.readyState}` : e.type);
  for (const type of ['loadstart', 'progress', 'load', 'error', 'loadend'])
    xhr.addEventListener(type, note);
  xhr.onreadystatechange = note;
  setup(xhr);
  let ticked = false;
  setTimeout(() => { ticked = true; }, 0);
  let thrown = null;
  try { xhr.send(body); } catch (e) { thrown = e.name; }
  let response = xhr.response;
  if (response instanceof ArrayBuffer) response = `ArrayBuffer(${response.byteLength})`;
  if (response && typeof response === 'object') response = JSON.stringify(response);
  return { seen: seen.join(' '), thrown, ticked, state: xhr.readyState, status: xhr.status, response,
    header: xhr.getResponseHeader('x-echo') };
}

const cases = {
  syncText: () => runSync((x) => x.open('GET', '/text', false)),
  syncJson: () => runSync((x) => { x.open('GET', '/json', false); x.responseType = 'json'; }),
  syncBuffer: () => runSync((x) => { x.open('GET', '/text', false); x.responseType = 'arraybuffer'; }),
  syncPost: () => runSync((x) => { x.open('POST', '/echo', false); x.setRequestHeader('X-Echo', 'sync'); }, 'sent'),
  syncMissing: () => runSync((x) => x.open('GET', '/missing', false)),
  syncRefused: () => runSync((x) => x.open('GET', 'http://127.0.0.1:9/', false)),
  syncCrossOrigin: () => runSync((x) => x.open('GET', `${self.other}/text`, false)),
  syncCrossOriginAllowed: () => runSync((x) => x.open('GET', `${self.other}/cors`, false)),
  // A worker's synchronous request may have a timeout (a page's may not).
  syncTimeout: () => runSync((x) => { x.open('GET', '/slow', false); x.timeout = 100; }),
  syncInTime: () => runSync((x) => { x.open('GET', '/text', false); x.timeout = 10000; }),
  text: () => run((x) => x.open('GET', '/text'), (x) => x.send()),
  json: () => run((x) => { x.open('GET', '/json'); x.responseType = 'json'; }, (x) => x.send()),
  arraybuffer: () => run((x) => { x.open('GET', '/text'); x.responseType = 'arraybuffer'; }, (x) => x.send()),
  blob: () => run((x) => { x.open('GET', '/json'); x.responseType = 'blob'; }, (x) => x.send()),
  post: () => run((x) => { x.open('post', '/echo'); x.setRequestHeader('X-Echo', 'one'); x.setRequestHeader('x-echo', 'two'); },
    (x) => x.send('payload')),
  missing: () => run((x) => x.open('GET', '/missing'), (x) => x.send()),
  refused: () => run((x) => x.open('GET', 'http://127.0.0.1:9/'), (x) => x.send()),
  crossOrigin: () => run((x) => x.open('GET', `${self.other}/text`), (x) => x.send()),
  crossOriginAllowed: () => run((x) => x.open('GET', `${self.other}/cors`), (x) => x.send()),
  abort: () => run((x) => x.open('GET', '/slow'), (x) => { x.send(); setTimeout(() => x.abort(), 50); }),
  timeout: () => run((x) => { x.open('GET', '/slow'); x.timeout = 100; }, (x) => x.send()),
  // Errors thrown on the spot.
  errors: async () => {
    const out = [];
    const attempt = (fn) => { try { fn(); out.push('ok'); } catch (e) { out.push(e.name); } };
    const x = new XMLHttpRequest();
    attempt(() => new XMLHttpRequest().open('GET', '/text', false));
    attempt(() => x.open('BAD METHOD', '/text'));
    attempt(() => x.open('TRACE', '/text'));
    attempt(() => x.send());
    attempt(() => x.setRequestHeader('X-A', 'b'));
    x.open('GET', '/text');
    attempt(() => x.setRequestHeader('Bad Name', 'b'));
    x.responseType = 'json';
    attempt(() => x.responseText);
    attempt(() => new XMLHttpRequestUpload());
    out.push([x.readyState, XMLHttpRequest.DONE, x.OPENED, x.upload instanceof XMLHttpRequestEventTarget,
      new ProgressEvent('progress', { loaded: 3, total: 9, lengthComputable: true }).loaded].join('/'));
    return out.join();
  },
};

onmessage = async (e) => {
  self.other = e.data.other;
  postMessage(await cases[e.data.name]());
};

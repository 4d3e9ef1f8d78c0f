// The worker's own global APIs, answered as one line per check.
self.onmessage = async (e) => {
  const out = {};
  const order = [];
  setTimeout(() => order.push('timeout'), 0);
  queueMicrotask(() => order.push('microtask'));
  Promise.resolve().then(() => order.push('promise'));
  await new Promise((r) => setTimeout(r, 20));
  out.order = order.join(',');
  out.text = new TextDecoder().decode(new TextEncoder().encode('h\u00e9'));
  out.url = new URL('../x?y=1#z', 'https://a.example/b/c').href;
  out.params = new URLSearchParams('a=1&b=2').get('b');
  const r = new Uint8Array(16); crypto.getRandomValues(r); out.random = r.some((b) => b !== 0);
  try { crypto.getRandomValues(new Float32Array(2)); } catch (err) { out.floatRandom = err.name; }
  const t0 = performance.now(); out.now = typeof t0 === 'number' && t0 >= 0;
  out.ua = navigator.userAgent;
  out.lang = navigator.language;
  out.location = [location.protocol, location.pathname.split('/').pop(), String(location) === location.href].join(' ');
  out.btoa = btoa('hi') + atob('aGk=');
  out.clone = structuredClone({ a: [1, 2] }).a.join();
  const res = await fetch('data.json'); out.fetch = [res.status, res.type, (await res.json()).name].join(' ');
  try { await fetch('no-such-file.json'); } catch (err) { out.fetchMissing = err.name; }
  out.scope = self instanceof WorkerGlobalScope && self instanceof DedicatedWorkerGlobalScope &&
    typeof SharedWorkerGlobalScope === 'undefined';
  out.missing = [typeof document, typeof SharedWorker, typeof localStorage, typeof require].join(' ');
  out.interval = await new Promise((resolve) => { let n = 0; const id = setInterval(() => { if (++n === 3) { clearInterval(id); resolve(n); } }, 1); });
  postMessage(out);
};

// Line 2 throws on "boom", "handled" is cancelled in the worker, "reject" is left unhandled.
self.onmessage = (e) => { if (e.data === 'boom') throw new Error('boom'); if (e.data === 'handled') { self.onerror = (message, source, lineno) => { postMessage('worker saw ' + message + ' at ' + lineno); return true; }; throw new Error('quiet'); } };
self.addEventListener('message', (e) => {
  if (e.data !== 'reject') return;
  Promise.reject(new Error('nobody caught this'));
  const late = Promise.reject(new Error('caught late'));
  Promise.resolve().then(() => late.catch(() => {}));
  Promise.reject(new Error('caught')).catch(() => {});
  setTimeout(() => postMessage('rejected'), 20);
});

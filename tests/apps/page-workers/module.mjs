import { answer, shout } from './lib.mjs';
self.onmessage = async (e) => {
  const later = await import('./later.mjs');
  let missing;
  try { await import('./no-such-module.mjs'); } catch (err) { missing = err.name; }
  postMessage([answer, shout(e.data), later.default, typeof importScripts, missing,
    import.meta.url.split('/').pop(), later.url].join('|'));
};

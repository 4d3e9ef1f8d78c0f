// importScripts: sync, relative to this script, errors thrown in place.
self.onmessage = (e) => {
  const out = [];
  importScripts('helper.js');
  out.push(double(21), helperLoaded);
  try { importScripts('no-such-file.js'); } catch (err) { out.push(err.name); }
  try { importScripts('http://['); } catch (err) { out.push(err.name); }
  postMessage(out.join('|'));
};

// The web-API workloads of tools/bench/web-apis/run, run in a page by both
// engines; each returns its milliseconds by the page's own clock.
// The page's clock (Date where a page has no performance object).
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// 10,000 localStorage setItem/getItem pairs on a cleared area.
function benchLocalStorage() {
  localStorage.clear();
  const t0 = now();
  let check = 0;
  for (let i = 0; i < 10000; i++) {
    localStorage.setItem('key' + i, 'value number ' + i);
    check += localStorage.getItem('key' + i).length;
  }
  const ms = now() - t0;
  if (check !== 168890) throw new Error('localStorage read back ' + check);
  localStorage.clear();
  return ms;
}

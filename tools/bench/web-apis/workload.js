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

// 10,000 IndexedDB puts in one transaction (until it commits), then a
// cursor over them in another, on a new database.
async function benchIndexedDB() {
  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  await request(indexedDB.deleteDatabase('bench'));
  const open = indexedDB.open('bench', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('s');
  const db = await request(open);
  const t0 = now();
  const t = db.transaction('s', 'readwrite');
  const store = t.objectStore('s');
  for (let i = 0; i < 10000; i++) store.put({ n: i, text: 'value number ' + i }, i);
  await new Promise((resolve, reject) => {
    t.oncomplete = resolve;
    t.onabort = () => reject(t.error);
  });
  let count = 0;
  let sum = 0;
  await new Promise((resolve, reject) => {
    const r = db.transaction('s').objectStore('s').openCursor();
    r.onsuccess = () => {
      const cursor = r.result;
      if (!cursor) return resolve();
      count++;
      sum += cursor.value.n;
      cursor.continue();
    };
    r.onerror = () => reject(r.error);
  });
  const ms = now() - t0;
  db.close();
  if (count !== 10000 || sum !== 49995000) throw new Error('IndexedDB read back ' + count + ' ' + sum);
  return ms;
}

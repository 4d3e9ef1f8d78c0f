// The DOM script workload both engines run in an empty document's page
// script. performanceNow() is the page's clock. Returns the milliseconds of
// each phase as JSON.
(() => {
  const timings = {};
  let t = performanceNow();
  const list = document.createElement('div');
  document.body.appendChild(list);
  for (let i = 0; i < 10000; i++) {
    const el = document.createElement('div');
    el.setAttribute('data-i', String(i));
    el.className = 'item c' + (i % 10);
    el.id = 'e' + i;
    list.appendChild(el);
  }
  timings.create = performanceNow() - t;
  t = performanceNow();
  let found = document.querySelectorAll('.c3').length;
  found += document.querySelectorAll('div.item[data-i$="7"]').length;
  found += document.querySelectorAll('body > div > div:nth-child(2n+1)').length;
  timings.query = performanceNow() - t;
  t = performanceNow();
  const items = list.children;
  for (let i = 0; i < items.length; i++) items[i].textContent = 'item ' + i;
  const textLength = document.body.textContent.length;
  timings.text = performanceNow() - t;
  t = performanceNow();
  let count = 0;
  document.body.addEventListener('ping', () => { count++; });
  for (let i = 0; i < items.length; i++)
    items[i].dispatchEvent(new Event('ping', {bubbles: true}));
  timings.events = performanceNow() - t;
  if (found !== 1000 + 1000 + 5000 || count !== 10000 || textLength < 10000)
    throw new Error('wrong results: ' + [found, count, textLength]);
  return JSON.stringify(timings);
})()

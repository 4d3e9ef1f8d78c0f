'use strict';
// The Node peer of the fetch benchmark: 1,000 small fetches, ten at a
// time, with Node's own fetch; prints "small MS" and "rss KB", the
// process's largest resident set seen meanwhile. Argument: BASE_URL.
const base = process.argv[2];

(async () => {
  let peak = process.memoryUsage().rss;
  const sampler = setInterval(() => { peak = Math.max(peak, process.memoryUsage().rss); }, 20);
  await (await fetch(`${base}/small?warm`)).text();
  const start = Date.now();
  let next = 0;
  const worker = async () => {
    while (next < 1000) {
      const i = next++;
      const text = await (await fetch(`${base}/small?${i}`)).text();
      if (text !== 'small body') throw new Error('bad body');
    }
  };
  await Promise.all(Array.from({ length: 10 }, worker));
  const ms = Date.now() - start;
  clearInterval(sampler);
  peak = Math.max(peak, process.memoryUsage().rss);
  process.stdout.write(`small ${ms}\nrss ${Math.round(peak / 1024)}\n`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});

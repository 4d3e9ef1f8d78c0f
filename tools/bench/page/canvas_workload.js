// The canvas 2D workload both engines run in a page: 10,000 filled and
// stroked paths, 2,000 text draws, 1,000 image draws and a read-back of the
// whole canvas. `performanceNow` is the page's clock. Answers the phases'
// milliseconds as JSON.
(() => {
  const canvas = document.createElement('canvas');
  canvas.width = 800;
  canvas.height = 600;
  document.body.appendChild(canvas);
  const ctx = canvas.getContext('2d');
  const sprite = document.createElement('canvas');
  sprite.width = 32;
  sprite.height = 32;
  const s = sprite.getContext('2d');
  s.fillStyle = '#0a0';
  s.fillRect(0, 0, 32, 32);
  s.fillStyle = '#fff';
  s.fillRect(8, 8, 16, 16);
  let seed = 1;
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;

  const t0 = performanceNow();
  for (let i = 0; i < 10000; i++) {
    ctx.beginPath();
    ctx.moveTo(rnd() * 800, rnd() * 600);
    ctx.lineTo(rnd() * 800, rnd() * 600);
    ctx.quadraticCurveTo(rnd() * 800, rnd() * 600, rnd() * 800, rnd() * 600);
    ctx.closePath();
    ctx.fillStyle = `rgb(${i % 255}, 100, 150)`;
    ctx.fill();
    ctx.strokeStyle = '#333';
    ctx.lineWidth = 1 + (i % 3);
    ctx.stroke();
  }
  const t1 = performanceNow();
  ctx.font = '14px sans-serif';
  ctx.fillStyle = '#111';
  for (let i = 0; i < 2000; i++) ctx.fillText(`Label ${i}`, rnd() * 800, rnd() * 600);
  const t2 = performanceNow();
  for (let i = 0; i < 1000; i++) ctx.drawImage(sprite, rnd() * 800, rnd() * 600, 24, 24);
  const t3 = performanceNow();
  const data = ctx.getImageData(0, 0, 800, 600).data;
  let sum = 0;
  for (let i = 0; i < data.length; i += 4096) sum += data[i];
  const t4 = performanceNow();
  return JSON.stringify({ paths: t1 - t0, text: t2 - t1, images: t3 - t2,
    readback: t4 - t3, total: t4 - t0, sum });
})();

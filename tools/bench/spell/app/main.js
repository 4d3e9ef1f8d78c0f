'use strict';

// Our side of the spelling benchmark: a textarea holding the text is
// focused, and the time until the window shows the first misspelled
// word's mark is measured (the window read with xwd every few ms).
// Prints one JSON line.
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const { app, BrowserWindow } = require('kestrune');

const text = fs.readFileSync(process.env.SPELL_TEXT, 'utf8');

function redPixels(id, rect) {
  const xwd = execFileSync('xwd', ['-silent', '-id', id], { maxBuffer: 64 << 20 });
  const field = (i) => xwd.readUInt32BE(i * 4);
  const [headerSize, , , , width, height] = [0, 1, 2, 3, 4, 5].map(field);
  const lineBytes = field(12);
  const colours = field(19);
  const data = headerSize + colours * 12;
  let count = 0;
  for (let y = rect.y; y < Math.min(height, rect.y + rect.height); y++) {
    for (let x = rect.x; x < Math.min(width, rect.x + rect.width); x++) {
      const at = data + y * lineBytes + x * 4;
      const [b, g, r] = [xwd[at], xwd[at + 1], xwd[at + 2]];
      if (r > 150 && g < 110 && b < 110) count++;
    }
  }
  return count;
}

app.whenReady().then(async () => {
  const win = new BrowserWindow({ width: 800, height: 600, show: true, title: 'spell-bench' });
  await win.loadURL('data:text/html,<title>spell-bench</title><textarea id="t" ' +
    'style="width:760px;height:540px;font:16px sans-serif"></textarea>');
  const contents = win.webContents;
  await contents.executeJavaScript(`document.getElementById('t').value = ${JSON.stringify(text)}; 0`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const id = execFileSync('xdotool', ['search', '--name', '^spell-bench$']).toString().trim()
    .split('\n')[0];
  const rect = { x: 0, y: 0, width: 780, height: 560 };
  const start = process.hrtime.bigint();
  await contents.executeJavaScript(`document.getElementById('t').focus(); 0`);
  while (redPixels(id, rect) === 0) {
    if (Number(process.hrtime.bigint() - start) > 60e9) throw new Error('no marks');
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  const markedMs = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(JSON.stringify({ markedMs }));
  app.quit();
});

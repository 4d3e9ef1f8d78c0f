'use strict';

// The serial benchmark's application (see tools/bench/serial): per round,
// SIZE bytes go into the pseudo-terminal behind /dev/ttyACM0, read once by
// a page through navigator.serial and once by cat. Prints one line per
// round: "<page microseconds> <cat microseconds>".
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, BrowserWindow, session } = require('kestrune');

const [rounds, size] = process.argv.slice(-2).map(Number);
const master = Number(process.env.KESTRUNE_TESTBED_PTYS.split(' ')
  .find((entry) => entry.startsWith('/dev/ttyACM0=')).split('=')[1]);
const data = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'serial-bench-')), 'data');
const bytes = Buffer.alloc(size);
for (let i = 0; i < size; i++) bytes[i] = (i * 131) & 0xFF;
fs.writeFileSync(data, bytes);

// `cat` of the data into the device end, as a device would send it.
function send() {
  const input = fs.openSync(data, 'r');
  const writer = childProcess.spawn('cat', [], { stdio: [input, master, 'inherit'] });
  fs.closeSync(input);
  return new Promise((resolve) => writer.on('exit', resolve));
}

const now = () => Number(process.hrtime.bigint() / 1000n);

app.whenReady().then(async () => {
  session.defaultSession.on('select-serial-port', (event, ports, contents, callback) => {
    event.preventDefault();
    callback(ports[0].portId);
  });
  const win = new BrowserWindow({ show: false });
  await win.loadFile(path.join(__dirname, 'page.html'));
  const page = (code) => win.webContents.mainFrame.executeJavaScript(`(async () => { ${code} })()`);
  await page('window.port = await navigator.serial.requestPort()');
  for (let round = 0; round < rounds; round++) {
    await page('await port.open({ baudRate: 4000000, bufferSize: 65536 })');
    const reading = page(`
      const reader = port.readable.getReader();
      let total = 0;
      while (total < ${size}) total += (await reader.read()).value.length;
      reader.releaseLock();
      await port.close();
      return total;`);
    const start = now();
    const sent = send();
    const got = await reading;
    const ours = now() - start;
    await sent;
    if (got !== size) throw new Error(`the page read ${got} bytes`);

    // cat reads the terminal; the test counts what comes out of it.
    const reader = childProcess.spawn('cat', ['/dev/ttyACM0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    await new Promise((resolve) => reader.on('spawn', resolve));
    const catStart = now();
    let total = 0;
    const catDone = new Promise((resolve) => reader.stdout.on('data', (chunk) => {
      total += chunk.length;
      if (total >= size) resolve(now());
    }));
    await send();
    const catEnd = await catDone;
    reader.kill();
    console.log(`${ours} ${catEnd - catStart}`);
  }
  app.quit();
});

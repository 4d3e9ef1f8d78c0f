'use strict';

// navigator.serial of a page on ports of a made-up machine (udev's view
// comes from devices.umockdev; each port is a pseudo-terminal whose other
// end this test holds): the application's choice through
// "select-serial-port", filters, grants kept by the permission manager or
// only in memory, the session's handlers, bytes both ways through the
// page's streams, the port's states and options, revocation, and ports
// plugged in and out while the application decides.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady, nextEvent } = require('../support/gui');

const ptys = Object.fromEntries(process.env.KESTRUNE_TESTBED_PTYS.split(' ').map((entry) => {
  const [node, fd] = entry.split('=');
  return [node, Number(fd)];
}));
const control = Number(process.env.KESTRUNE_TESTBED_CONTROL);
const reply = Number(process.env.KESTRUNE_TESTBED_REPLY);

// Asks the testbed to change the machine; resolves with its answer.
function testbed(command) {
  fs.writeSync(control, command + '\n');
  let answer = '';
  const byte = Buffer.alloc(1);
  while (!answer.endsWith('\n')) {
    if (fs.readSync(reply, byte) === 1) answer += byte.toString();
  }
  return answer.trim();
}

// Everything the device end has received once `count` bytes are there.
async function readMaster(fd, count) {
  const chunks = [];
  let total = 0;
  const room = Buffer.alloc(65536);
  await waitFor(() => {
    try {
      const got = fs.readSync(fd, room);
      chunks.push(Buffer.from(room.subarray(0, got)));
      total += got;
    } catch (e) {
      if (e.code !== 'EAGAIN') throw e;
    }
    return total >= count;
  }, `${count} bytes at the device end`);
  return Buffer.concat(chunks);
}

// Writes all of `bytes` at the device end, waiting while the terminal is
// full.
async function writeMaster(fd, bytes) {
  let offset = 0;
  while (offset < bytes.length) {
    try {
      offset += fs.writeSync(fd, bytes, offset);
    } catch (e) {
      if (e.code !== 'EAGAIN') throw e;
      await new Promise((resolve) => setImmediate(resolve));
    }
  }
}

const kAcm = {
  portName: 'ttyACM0', displayName: 'Uno R3', vendorId: '9025', productId: '67',
  serialNumber: 'A1B2C3',
};
const kUsb = { portName: 'ttyUSB0', displayName: 'FT232R_USB_UART', vendorId: '1027', productId: '24577' };
const kPrefix = "Failed to execute 'requestPort' on 'Serial': ";

runWhenReady(async () => {
  const ses = session.defaultSession;
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  const page = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { try { return await (async () => { ${code} })(); } ` +
    `catch (e) { return e.name + ': ' + e.message; } })()`);
  const withoutId = ({ portId, ...rest }) => rest;

  // The page cannot make ports or a second navigator.serial of its own.
  assert.strictEqual(await page(`const made = [];
    for (const make of [() => new SerialPort(), () => new Serial()])
      try { make(); made.push('made'); } catch (e) { made.push(e.name + ': ' + e.message); }
    made.push(navigator.serial === navigator.serial, navigator.serial instanceof Serial);
    return made.join()`), 'TypeError: Illegal constructor,TypeError: Illegal constructor,true,true');

  // How the application answers the next request.
  let answer = null;
  const seen = [];
  ses.on('select-serial-port', (event, ports, contents, callback) => {
    assert.strictEqual(contents, win.webContents);
    seen.push(ports);
    if (answer) answer(event, ports, callback);
  });

  // The ports udev lists with a parent device (not the virtual console),
  // in base-name order, and what the application may answer.
  const choose = (pick) => (event, ports, callback) => {
    event.preventDefault();
    callback(pick(ports));
  };
  const cases = [
    { options: '', answer: null, result: `NotFoundError: ${kPrefix}No port selected by the user.`,
      list: [kAcm, kUsb] },
    { options: '', answer: () => {}, result: `NotFoundError: ${kPrefix}No port selected by the user.` },
    { options: '', answer: choose(() => ''), result: `NotFoundError: ${kPrefix}No port selected by the user.` },
    { options: '', answer: choose((ports) => ports[0].portId.toLowerCase()),
      result: `NotFoundError: ${kPrefix}No port selected by the user.` },
    { options: '{ filters: [{ usbVendorId: 0x0403 }] }', answer: choose((ports) => ports[0].portId),
      result: '{"usbVendorId":1027,"usbProductId":24577}', list: [kUsb] },
    { options: '{ filters: [{ usbVendorId: 0x2341, usbProductId: 0x43 }, { usbVendorId: 7 }] }',
      answer: choose((ports) => ports[0].portId),
      result: '{"usbVendorId":9025,"usbProductId":67}', list: [kAcm] },
    { options: '{ filters: [{ usbProductId: 1 }] }', answer: null,
      result: `TypeError: ${kPrefix}A filter containing a usbProductId must also specify a usbVendorId.` },
    { options: '{ filters: [{}] }', answer: null,
      result: `TypeError: ${kPrefix}A filter must provide a property to filter by.` },
  ];
  for (const c of cases) {
    answer = c.answer;
    seen.length = 0;
    const result = await page(
      `const p = await navigator.serial.requestPort(${c.options}); return JSON.stringify(p.getInfo())`);
    assert.strictEqual(result, c.result, c.options);
    if (c.list) assert.deepStrictEqual(seen[0].map(withoutId), c.list, c.options);
    for (const list of seen) for (const port of list) assert.match(port.portId, /^[0-9A-F]{32}$/);
  }

  // Both ports are the page's now: the one with a serial number through
  // the permission manager (so the device-permission handler decides it),
  // the other in memory only.
  const ports = async () => page(`return JSON.stringify((await navigator.serial.getPorts()).map((p) => p.getInfo().usbVendorId).sort())`);
  assert.strictEqual(await ports(), '[1027,9025]');
  const asked = [];
  ses.setDevicePermissionHandler((details) => { asked.push(details); return false; });
  assert.strictEqual(await ports(), '[1027]');
  assert.deepStrictEqual(asked.map((d) => [d.deviceType, d.device]), [['serial', {
    name: 'Uno R3', vendor_id: 9025, product_id: 67, serial_number: 'A1B2C3' }]]);
  ses.setDevicePermissionHandler(null);
  assert.strictEqual(await ports(), '[1027,9025]');

  // The session's permission check says no: nothing is asked of the
  // application.
  const checks = [];
  ses.setPermissionCheckHandler((contents, permission, origin, details) => {
    checks.push([permission, origin]);
    return permission !== 'serial';
  });
  seen.length = 0;
  assert.strictEqual(await page('return (await navigator.serial.requestPort()).getInfo()'),
    `NotFoundError: ${kPrefix}No port selected by the user.`);
  assert.deepStrictEqual(seen, []);
  assert.deepStrictEqual(checks.filter(([p]) => p === 'serial'),
    [['serial', win.webContents.getURL()]]);
  ses.setPermissionCheckHandler(null);

  // One request per frame: a second one ends the first with no port.
  const callbacks = [];
  answer = (event, list, callback) => { event.preventDefault(); callbacks.push([list, callback]); };
  const first = page('window.first = navigator.serial.requestPort(); return "started"');
  assert.strictEqual(await first, 'started');
  await waitFor(() => callbacks.length === 1, 'the first request');
  const second = page(`const p = await navigator.serial.requestPort({ filters: [{ usbVendorId: 0x2341 }] });
    return [await first.then(() => 'chosen', (e) => e.name), JSON.stringify(p.getInfo())].join(' ')`);
  await waitFor(() => callbacks.length === 2, 'the second request');
  // Without a port id the callback throws and chooses nothing; it can
  // still choose.
  assert.throws(() => callbacks[1][1](), TypeError);
  assert.throws(() => callbacks[1][1](42), TypeError);
  callbacks[1][1](callbacks[1][0][0].portId);
  assert.throws(() => callbacks[1][1](callbacks[1][0][0].portId), /One-time callback was called more than once/);
  assert.strictEqual(await second, 'NotFoundError {"usbVendorId":9025,"usbProductId":67}');

  // Opening, with the options a port takes and those it refuses.
  const kOpen = "Failed to execute 'open' on 'SerialPort': ";
  const openCases = [
    ['{}', `TypeError: ${kOpen}required member baudRate is undefined.`],
    ['{ baudRate: 0 }', `TypeError: ${kOpen}Requested baud rate must be greater than zero.`],
    ['{ baudRate: 9600, dataBits: 6 }', `TypeError: ${kOpen}Requested number of data bits must be 7 or 8.`],
    ['{ baudRate: 9600, stopBits: 3 }', `TypeError: ${kOpen}Requested number of stop bits must be 1 or 2.`],
    ['{ baudRate: 9600, bufferSize: 0 }', `TypeError: ${kOpen}Requested buffer size must be greater than zero.`],
    ['{ baudRate: 9600, bufferSize: 16777217 }',
      `TypeError: ${kOpen}Requested buffer size (16777217 bytes) is greater than the maximum allowed (16777216 bytes).`],
    ["{ baudRate: 9600, parity: 'mark' }",
      `TypeError: ${kOpen}The provided value 'mark' is not a valid enum value of type ParityType.`],
    ["{ baudRate: 9600, flowControl: 'xon' }",
      `TypeError: ${kOpen}The provided value 'xon' is not a valid enum value of type FlowControlType.`],
    ['{ baudRate: 12345 }', `NetworkError: ${kOpen}Failed to open serial port.`],
  ];
  const acm = `(await navigator.serial.getPorts()).find((p) => p.getInfo().usbVendorId === 0x2341)`;
  for (const [options, expected] of openCases)
    assert.strictEqual(await page(`const p = ${acm}; await p.open(${options}); return 'opened'`), expected, options);

  // Every byte value both ways, untouched by the terminal (no echo, no
  // line endings made up).
  const all = Buffer.alloc(1024);
  for (let i = 0; i < all.length; i++) all[i] = (i * 7 + 13) & 0xFF;
  const master = ptys['/dev/ttyACM0'];
  assert.strictEqual(await page(`window.port = ${acm};
    await port.open({ baudRate: 115200, bufferSize: 300, parity: 'even', stopBits: 2 });
    const again = await port.open({ baudRate: 9600 }).then(() => 'opened', (e) => e.name + ': ' + e.message);
    const writer = port.writable.getWriter();
    const bytes = new Uint8Array(1024);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + 13) & 0xFF;
    await writer.write(bytes);
    writer.releaseLock();
    return again;`), `InvalidStateError: ${kOpen}The port is already open.`);
  assert.deepStrictEqual(await readMaster(master, all.length), all);
  fs.writeSync(master, all);
  assert.strictEqual(await page(`
    const reader = port.readable.getReader();
    const got = [];
    let total = 0, largest = 0;
    while (total < 1024) {
      const { value } = await reader.read();
      got.push(...value);
      total += value.length;
      largest = Math.max(largest, value.length);
    }
    reader.releaseLock();
    const ok = got.every((b, i) => b === ((i * 7 + 13) & 0xFF));
    return [ok, got.length, largest <= 300].join()`), 'true,1024,true');
  // A page that waits for the device before it sends gets all of a burst
  // larger than the terminal holds, in order.
  const burst = Buffer.alloc(300 * 1024);
  for (let i = 0; i < burst.length; i++) burst[i] = (i ^ (i >> 8)) & 0xFF;
  assert.strictEqual(await page(`
    window.burst = (async () => {
      const reader = port.readable.getReader();
      let total = 0, ok = true;
      while (total < 300 * 1024) {
        const { value, done } = await reader.read();
        if (done) break;
        for (let i = 0; i < value.length; i++)
          ok = ok && value[i] === (((total + i) ^ ((total + i) >> 8)) & 0xFF);
        total += value.length;
      }
      reader.releaseLock();
      return total + ' ' + ok;
    })().catch((e) => e.name + ': ' + e.message);
    await new Promise((resolve) => setTimeout(resolve, 100));
    return 'reading'`), 'reading');
  await writeMaster(master, burst);
  assert.strictEqual(await page('return burst'), `${300 * 1024} true`);
  assert.strictEqual(await page(`await port.close();
    const twice = await port.close().then(() => 'closed', (e) => e.name + ': ' + e.message);
    return [port.readable, port.writable, twice].join()`),
  ",,InvalidStateError: Failed to execute 'close' on 'SerialPort': The port is already closed.");
  // Closed ports open again, with a writer closed for good once drained.
  assert.strictEqual(await page(`await port.open({ baudRate: 9600 });
    const writer = port.writable.getWriter();
    await writer.write(new TextEncoder().encode('bye'));
    await writer.close();
    return String(port.writable === null || !port.writable.locked)`), 'true');
  assert.strictEqual((await readMaster(master, 3)).toString(), 'bye');
  assert.strictEqual(await page('await port.close(); return "closed"'), 'closed');

  // The page gives a port back: the session hears it, the grant goes.
  const revoked = nextEvent(ses, 'serial-port-revoked');
  assert.strictEqual(await page(`const p = (await navigator.serial.getPorts()).find((p) => p.getInfo().usbVendorId === 0x0403);
    await p.forget(); return 'forgotten'`), 'forgotten');
  const [, details] = await withTimeout(revoked, 'serial-port-revoked');
  assert.deepStrictEqual(withoutId(details.port), kUsb);
  assert.strictEqual(details.origin, win.webContents.mainFrame.origin);
  assert.strictEqual(details.frame, win.webContents.mainFrame);
  assert.strictEqual(await ports(), '[9025]');

  // A port plugged in while the application decides is announced and can
  // be chosen though the filters leave it out; unplugged, the page hears it.
  const added = [];
  const removed = [];
  ses.on('serial-port-added', (event, port, contents) => added.push([port, contents]));
  ses.on('serial-port-removed', (event, port, contents) => removed.push([port, contents]));
  callbacks.length = 0;
  const request = page(`const p = await navigator.serial.requestPort({ filters: [{ usbVendorId: 0x2341 }] });
    window.plugged = p; return JSON.stringify(p.getInfo())`);
  await waitFor(() => callbacks.length === 1, 'the request');
  assert.deepStrictEqual(callbacks[0][0].map(withoutId), [kAcm]);
  assert.match(testbed(`add ${path.join(__dirname, 'extra.umockdev')}`), /^done \/dev\/ttyUSB1=\d+$/);
  await waitFor(() => added.length === 1, 'serial-port-added');
  const kExtra = { portName: 'ttyUSB1', displayName: 'USB_Serial', vendorId: '6790', productId: '29987', serialNumber: 'XY9' };
  assert.deepStrictEqual(withoutId(added[0][0]), kExtra);
  assert.strictEqual(added[0][1], win.webContents);
  callbacks[0][1](added[0][0].portId);
  assert.strictEqual(await request, '{"usbVendorId":6790,"usbProductId":29987}');
  assert.strictEqual(await page(`window.events = [];
    navigator.serial.ondisconnect = (e) => events.push('serial:' + e.type + ':' + (e.target === navigator.serial));
    plugged.addEventListener('disconnect', (e) => events.push('port:' + e.type + ':' + plugged.connected));
    return 'listening'`), 'listening');
  testbed('remove /sys/devices/pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1');
  await waitFor(() => removed.length === 1, 'serial-port-removed');
  assert.deepStrictEqual(withoutId(removed[0][0]), kExtra);
  await waitFor(async () => (await page('return events.length')) === 2, 'the page hearing the port go');
  assert.strictEqual(await page('return events.join()'), 'port:disconnect:false,serial:disconnect:true');

  // Plugged in again (into another socket), the port is recognised by its
  // serial number and is the page's still: it hears of it and may use it.
  assert.strictEqual(await page(`navigator.serial.onconnect = (e) => {
      events.push('serial:' + e.type + ':' + JSON.stringify(e.target === navigator.serial));
      window.back = e.target;
    };
    return 'listening'`), 'listening');
  assert.match(testbed(`add ${path.join(__dirname, 'replugged.umockdev')}`), /^done \/dev\/ttyUSB2=\d+$/);
  await waitFor(async () => (await page('return events.length')) === 3, 'the page hearing the port come');
  assert.strictEqual(await page(`const again = (await navigator.serial.getPorts())
      .find((p) => p.getInfo().usbVendorId === 0x1a86);
    return [events[2], again.connected, again !== plugged].join()`), 'serial:connect:true,true,true');
});

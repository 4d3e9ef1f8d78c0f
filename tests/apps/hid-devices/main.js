'use strict';

// navigator.hid of a page on HID devices of a made-up machine (udev's view
// comes from devices.umockdev; each hidraw node is a raw pseudo-terminal
// whose other end this test holds, standing for the device): the
// application's choice through "select-hid-device" with filters and
// exclusions, interfaces grouped by physical device, grants kept by the
// permission manager or only in memory, input and output reports both
// ways, reports of protected collections held back, feature reports a
// device refuses, forgetting, and devices unplugged and plugged in again.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

const nodes = (list) => Object.fromEntries(list.trim().split(' ').map((entry) => {
  const [node, fd] = entry.split('=');
  return [node, Number(fd)];
}));
const ends = nodes(process.env.KESTRUNE_TESTBED_PTYS);
const control = Number(process.env.KESTRUNE_TESTBED_CONTROL);
const reply = Number(process.env.KESTRUNE_TESTBED_REPLY);

// Asks the testbed to change the machine; its answer.
function testbed(command) {
  fs.writeSync(control, command + '\n');
  let answer = '';
  const byte = Buffer.alloc(1);
  while (!answer.endsWith('\n')) {
    if (fs.readSync(reply, byte) === 1) answer += byte.toString();
  }
  return answer.trim();
}

// What the device end has received once `count` bytes are there.
async function readDevice(fd, count) {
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
  return [...Buffer.concat(chunks)];
}

const kPad = { name: 'Test Pad', vendorId: 0x1209, productId: 0xA1E5, serialNumber: 'PAD0001',
  deviceId: '/sys/devices/pci0000:00/usb1/1-3' };
const kBoard = { name: 'Mixed Board', vendorId: 0x16C0, productId: 0x27D9,
  deviceId: '/sys/devices/pci0000:00/usb1/1-4' };
const kRequest = "Failed to execute 'requestDevice' on 'HID': ";

runWhenReady(async () => {
  const ses = session.defaultSession;
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  const page = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { try { return await (async () => { ${code} })(); } ` +
    `catch (e) { return e.name + ': ' + e.message; } })()`);
  // The Mixed Board has no serial number: its device object names it by
  // the guid of its interface instead.
  const withoutGuid = ({ guid, ...rest }) => rest;

  // The page cannot make devices or a second navigator.hid of its own.
  assert.strictEqual(await page(`const made = [];
    for (const make of [() => new HIDDevice(), () => new HID()])
      try { make(); made.push('made'); } catch (e) { made.push(e.name + ': ' + e.message); }
    made.push(navigator.hid === navigator.hid, navigator.hid instanceof HID);
    return made.join()`), 'TypeError: Illegal constructor,TypeError: Illegal constructor,true,true');

  let answer = null;
  const seen = [];
  const frames = [];
  ses.on('select-hid-device', (event, details, callback) => {
    frames.push(details.frame);
    seen.push(details.deviceList);
    if (answer) answer(event, details.deviceList, callback);
  });
  const choose = (pick) => (event, list, callback) => {
    event.preventDefault();
    callback(pick(list));
  };
  const summary = `return JSON.stringify(devices.map((d) =>
    [d.vendorId, d.productId, d.productName, d.collections.map((c) => [c.usagePage, c.usage])]))`;

  // Requests the page's script refuses before asking anyone, then what
  // each filter lets the application see (the security key never: FIDO
  // is for privileged origins; each physical device once) and what the
  // page gets for each answer.
  const cases = [
    { options: '', result: `TypeError: ${kRequest}1 argument required, but only 0 present.` },
    { options: '{}', result: `TypeError: ${kRequest}required member filters is undefined.` },
    { options: '{ filters: [{}] }', result: `TypeError: ${kRequest}A filter must provide a property to filter by.` },
    { options: '{ filters: [{ productId: 1 }] }',
      result: `TypeError: ${kRequest}A filter containing a productId must also specify a vendorId.` },
    { options: '{ filters: [{ vendorId: 1, usage: 1 }] }',
      result: `TypeError: ${kRequest}A filter containing a usage must also specify a usagePage.` },
    { options: '{ filters: [], exclusionFilters: [] }',
      result: `TypeError: ${kRequest}'exclusionFilters', if present, must contain at least one filter.` },
    { options: '{ filters: [{ vendorId: 0x10000 }] }',
      result: `TypeError: ${kRequest}Value is outside the 'unsigned short' value range.` },
    { options: '{ filters: [] }', answer: null, result: '[]', list: [kPad, kBoard] },
    { options: '{ filters: [] }', answer: choose(() => ''), result: '[]' },
    { options: '{ filters: [] }', answer: choose(() => '/sys/devices/none'), result: '[]' },
    { options: '{ filters: [{ vendorId: 0x1209 }] }', answer: () => {}, result: '[]', list: [kPad] },
    { options: '{ filters: [{ usagePage: 0xFFA0 }], exclusionFilters: [{ vendorId: 0x1209, productId: 0xA1E5 }] }',
      answer: null, result: '[]', list: [kBoard] },
    { options: '{ filters: [{ usagePage: 0xF1D0 }, { vendorId: 0x096E }] }', answer: null, result: '[]', list: [] },
    // Of the pad, the interfaces the filters let through come with it
    // (both, though it is listed once).
    { options: '{ filters: [{ usagePage: 0xFFA1, usage: 1 }] }', answer: choose((list) => list[0].deviceId),
      result: '[[4617,41445,"Test Pad",[[65441,1]]]]', list: [kPad] },
    { options: '{ filters: [{ usagePage: 0xFFA1 }, { vendorId: 0x1209, productId: 0xA1E5 }] }',
      answer: choose((list) => list[0].deviceId),
      result: '[[4617,41445,"Test Pad",[[65440,1]]],[4617,41445,"Test Pad",[[65441,1]]]]', list: [kPad] },
    { options: '{ filters: [{ vendorId: 0x16C0, productId: 0x27D9 }] }', answer: choose((list) => list[0].deviceId),
      result: '[[5824,10201,"Mixed Board",[[1,6],[65440,1]]]]', list: [kBoard] },
  ];
  for (const c of cases) {
    answer = c.answer;
    seen.length = 0;
    const result = await page(`const devices = await navigator.hid.requestDevice(${c.options}); ${summary}`);
    assert.strictEqual(result, c.result, `${c.options}: ${result}`);
    if (c.list) assert.deepStrictEqual(seen.map((list) => list.map(withoutGuid)), [c.list], c.options);
    else if (!('answer' in c)) assert.deepStrictEqual(seen, [], c.options);
  }
  assert.match(seen[0][0].guid, /^[0-9A-F]{32}$/);
  assert.ok(frames.length > 0 && frames.every((frame) => frame === win.webContents.mainFrame));

  // The pad's grant goes through the permission manager (so the
  // device-permission handler decides it), the board's lives in memory.
  const granted = async () => page(`const devices = await navigator.hid.getDevices();
    return devices.map((d) => d.productName).sort().join()`);
  assert.strictEqual(await granted(), 'Mixed Board,Test Pad,Test Pad');
  const asked = [];
  ses.setDevicePermissionHandler((details) => { asked.push(details); return false; });
  assert.strictEqual(await granted(), 'Mixed Board');
  assert.deepStrictEqual(asked.map((d) => [d.deviceType, withoutGuid(d.device)])[0],
    ['hid', { name: 'Test Pad', vendorId: 0x1209, productId: 0xA1E5, serialNumber: 'PAD0001' }]);
  ses.setDevicePermissionHandler(null);
  assert.strictEqual(await granted(), 'Mixed Board,Test Pad,Test Pad');

  // The session's permission check says no: nothing is asked of the
  // application.
  const checks = [];
  ses.setPermissionCheckHandler((contents, permission, origin) => {
    checks.push([permission, origin]);
    return permission !== 'hid';
  });
  seen.length = 0;
  assert.strictEqual(await page(`const devices = await navigator.hid.requestDevice({ filters: [] }); ${summary}`), '[]');
  assert.deepStrictEqual(seen, []);
  assert.deepStrictEqual(checks.filter(([p]) => p === 'hid').length, 1);
  ses.setPermissionCheckHandler(null);

  // Reports both ways. The pad's first interface numbers its reports, the
  // second does not (the node then takes a 0 in front of the report).
  const kOpen = "Failed to execute 'open' on 'HIDDevice': ";
  const kSend = "Failed to execute 'sendReport' on 'HIDDevice': ";
  assert.strictEqual(await page(`const devices = await navigator.hid.getDevices();
    window.numbered = devices.find((d) => d.collections[0].usagePage === 0xFFA0 && d.productName === 'Test Pad');
    window.plain = devices.find((d) => d.collections[0].usagePage === 0xFFA1);
    window.board = devices.find((d) => d.productName === 'Mixed Board');
    window.reports = [];
    for (const d of [numbered, plain, board])
      d.oninputreport = (e) => reports.push([d.productName, e.device === d, e.reportId, [...new Uint8Array(e.data.buffer)]]);
    const before = await numbered.sendReport(2, new Uint8Array([1])).then(() => 'sent', (e) => e.name + ': ' + e.message);
    await numbered.open();
    const again = await numbered.open().then(() => 'opened', (e) => e.name + ': ' + e.message);
    await plain.open();
    await board.open();
    return [before, again, numbered.opened, plain.opened].join()`),
  `InvalidStateError: ${kSend}The device must be opened first.,InvalidStateError: ${kOpen}The device is already open.,true,true`);
  // The board's collections with their reports, as its report descriptor
  // has them: a keyboard report of eight one-bit keys without usages and
  // a constant padding bit, and a vendor report of four bytes; frozen.
  assert.deepStrictEqual(JSON.parse(await page(`return JSON.stringify({
    frozen: Object.isFrozen(board.collections[0].inputReports[0].items[0]),
    collections: board.collections.map((c) => [c.usagePage, c.usage, c.type, c.children.length,
      c.inputReports.map((r) => [r.reportId, r.items.map((i) => [i.reportSize, i.reportCount,
        i.logicalMinimum, i.logicalMaximum, i.isArray, i.isConstant, i.isAbsolute, i.usages, i.unitSystem])]),
      c.outputReports.length, c.featureReports.length]) })`)), {
    frozen: true,
    collections: [
      [1, 6, 1, 0, [[3, [[1, 8, 0, 1, false, false, true, [], 'none'],
        [1, 1, 0, 1, false, true, true, [], 'none']]]], 0, 0],
      [0xFFA0, 1, 1, 0, [[4, [[8, 4, 0, 255, false, false, true, [0xFFA00001], 'none']]]], 0, 0],
    ],
  });
  const sends = [
    ['numbered', '2, new Uint8Array([9, 8, 7, 6])', '/dev/hidraw0', [2, 9, 8, 7, 6]],
    ['numbered', '1, new Uint8Array([0, 10, 13, 3, 255]).buffer', '/dev/hidraw0', [1, 0, 10, 13, 3, 255]],
    ['plain', '0, new DataView(new Uint8Array([5, 4, 3, 2, 1, 0, 10, 13]).buffer)', '/dev/hidraw1',
      [0, 5, 4, 3, 2, 1, 0, 10, 13]],
    ['board', '4, new Uint8Array([1, 2, 3, 4])', '/dev/hidraw2', [4, 1, 2, 3, 4]],
  ];
  for (const [device, args, node, bytes] of sends) {
    assert.strictEqual(await page(`await ${device}.sendReport(${args}); return 'sent'`), 'sent', args);
    assert.deepStrictEqual(await readDevice(ends[node], bytes.length), bytes, args);
  }
  // Refused before anything reaches the device: ids out of range, data of
  // no buffer type, a numbered report to a device without numbers, the
  // board's keyboard (protected), and more than any device takes.
  const refusals = [
    ['numbered', '256, new Uint8Array([1])', `TypeError: ${kSend}Value is outside the 'octet' value range.`],
    ['numbered', '-1, new Uint8Array([1])', `TypeError: ${kSend}Value is outside the 'octet' value range.`],
    ['numbered', '1, [1, 2]', `TypeError: ${kSend}parameter 2 is not of type '(ArrayBuffer or ArrayBufferView)'.`],
    ['plain', '3, new Uint8Array([1])', `NotAllowedError: ${kSend}Failed to write the report.`],
    ['board', '3, new Uint8Array([1])', `NotAllowedError: ${kSend}Failed to write the report.`],
    ['numbered', '1, new Uint8Array(16384)', `TypeError: ${kSend}The report is larger than 16383 bytes.`],
  ];
  for (const [device, args, expected] of refusals)
    assert.strictEqual(await page(`await ${device}.sendReport(${args}); return 'sent'`), expected, args);
  assert.throws(() => fs.readSync(ends['/dev/hidraw0'], Buffer.alloc(16)), { code: 'EAGAIN' });
  assert.throws(() => fs.readSync(ends['/dev/hidraw2'], Buffer.alloc(16)), { code: 'EAGAIN' });

  // Input reports, each sent once the page has the one before. The
  // board's keyboard report (id 3) never reaches the page; its own reports
  // after it do.
  const inputs = [
    ['/dev/hidraw0', [1, 0xDE, 0xAD, 0x0A, 0x0D], ['Test Pad', true, 1, [0xDE, 0xAD, 0x0A, 0x0D]]],
    ['/dev/hidraw1', [0, 1, 2, 3, 4, 5, 6, 7], ['Test Pad', true, 0, [0, 1, 2, 3, 4, 5, 6, 7]]],
    ['/dev/hidraw2', [4, 9, 9, 9, 9], ['Mixed Board', true, 4, [9, 9, 9, 9]]],
  ];
  for (const [node, bytes, expected] of inputs) {
    fs.writeSync(ends[node], Buffer.from(bytes));
    await waitFor(async () => (await page('return reports.length')) === 1, `the report from ${node}`);
    assert.deepStrictEqual(await page('return reports.splice(0)'), [expected], node);
  }
  // A raw terminal may hand both to one read, which then reads as a
  // report 3 and is dropped too: the board's own report is sent again
  // until one reaches the page.
  fs.writeSync(ends['/dev/hidraw2'], Buffer.from([3, 0x04, 0]));
  for (let tries = 0; (await page('return reports.length')) === 0; tries++) {
    assert.ok(tries < 200, 'the board report after the keyboard report');
    fs.writeSync(ends['/dev/hidraw2'], Buffer.from([4, 1, 1, 1, 1]));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const boardReports = await page('return reports.splice(0)');
  for (const report of boardReports) assert.deepStrictEqual(report, ['Mixed Board', true, 4, [1, 1, 1, 1]]);

  // These devices take no feature reports: the page hears so.
  assert.deepStrictEqual(await page(`const results = [];
    for (const call of [() => numbered.receiveFeatureReport(1), () => numbered.sendFeatureReport(1, new Uint8Array(2)),
                        () => board.receiveFeatureReport(3)])
      results.push(await call().then(() => 'done', (e) => e.name + ': ' + e.message));
    return results`), [
    "NotAllowedError: Failed to execute 'receiveFeatureReport' on 'HIDDevice': Failed to receive the feature report.",
    "NotAllowedError: Failed to execute 'sendFeatureReport' on 'HIDDevice': Failed to write the feature report.",
    "NotAllowedError: Failed to execute 'receiveFeatureReport' on 'HIDDevice': Failed to receive the feature report.",
  ]);

  // Closed, a device sends the page nothing and takes nothing.
  assert.strictEqual(await page(`await plain.close();
    return [plain.opened, await plain.sendReport(0, new Uint8Array(8)).then(() => 'sent', (e) => e.name)].join()`),
  'false,InvalidStateError');

  // Unplugged, the pad's first interface is gone for the page (closed, a
  // disconnect event) and for the frame's last chooser, which offered it;
  // plugged in again it is recognised by its serial number and is the
  // page's still, as a new device.
  answer = null;
  assert.strictEqual(await page(`const devices = await navigator.hid.requestDevice({ filters: [] }); ${summary}`), '[]');
  const removed = [];
  ses.on('hid-device-removed', (event, details) => removed.push(details));
  assert.strictEqual(await page(`window.events = [];
    navigator.hid.onconnect = (e) => events.push(['connect', e.device.productName, e.device === numbered]);
    navigator.hid.ondisconnect = (e) => events.push(['disconnect', e.device === numbered, numbered.opened]);
    return 'listening'`), 'listening');
  testbed('remove /sys/devices/pci0000:00/usb1/1-3/1-3:1.0/0003:1209:A1E5.0001/hidraw/hidraw0');
  await waitFor(async () => (await page('return events.length')) === 1, 'the page hearing the device go');
  assert.deepStrictEqual(await page('return events.splice(0)'), [['disconnect', true, false]]);
  await waitFor(() => removed.length === 1, 'hid-device-removed');
  assert.deepStrictEqual(withoutGuid(removed[0].device), kPad);
  assert.strictEqual(await page(`return await numbered.open().then(() => 'opened', (e) => e.name)`), 'InvalidStateError');
  // (The new node's other end stays with the testbed: this process was
  // started before it existed.)
  assert.match(testbed(`add ${path.join(__dirname, 'replugged.umockdev')}`), /^done \/dev\/hidraw4=\d+$/);
  await waitFor(async () => (await page('return events.length')) === 1, 'the page hearing the device come');
  assert.deepStrictEqual(await page('return events.splice(0)'), [['connect', 'Test Pad', false]]);
  assert.strictEqual(await page(`const back = (await navigator.hid.getDevices()).find((d) => d.collections[0].usagePage === 0xFFA0 && d.productName === 'Test Pad');
    await back.open();
    await back.sendReport(2, new Uint8Array([4, 3, 2, 1]));
    return [back !== numbered, back.opened].join()`), 'true,true');

  // The page gives the board back: the session hears it, the grant goes.
  const revoked = nextEvent(ses, 'hid-device-revoked');
  assert.strictEqual(await page('await board.forget(); return String(board.opened)'), 'false');
  const [, details] = await withTimeout(revoked, 'hid-device-revoked');
  assert.deepStrictEqual(withoutGuid(details.device), kBoard);
  assert.strictEqual(details.origin, win.webContents.mainFrame.origin);
  assert.strictEqual(await granted(), 'Test Pad,Test Pad');
  assert.strictEqual(await page(`return await board.open().then(() => 'opened', (e) => e.name)`), 'InvalidStateError');

  // A compromised renderer naming devices it was never given, asking with
  // filters no page's script lets through, or sending a report larger than
  // any device takes is ended; a well-formed report is no offence.
  for (const [name, call, killed] of [
    ['a guid never given', 'forgeHidCall("connect")', true],
    ['forgetting a guid never given', 'forgeHidCall("forget")', true],
    ['a product without its vendor', 'forgeHidCall("filters")', true],
    ['an oversize report', 'forgeHidReport(16384, () => {})', true],
    ['a small report', 'forgeHidReport(4, (ok) => { window.forged = ok; })', false],
  ]) {
    const forger = new BrowserWindow({ show: false, webPreferences: {
      nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await withTimeout(forger.loadFile(path.join(__dirname, 'page.html')), 'the forging page');
    // Its document is an origin of its own: it gets the pad first.
    answer = choose((list) => list[0].deviceId);
    assert.strictEqual(await forger.webContents.executeJavaScript(
      '(async () => (await navigator.hid.requestDevice({ filters: [{ vendorId: 0x1209 }] })).length)()'), 2);
    let gone = null;
    forger.webContents.once('render-process-gone', (event, goneDetails) => { gone = goneDetails; });
    const sent = forger.webContents.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).${call}; 'sent'`).catch((error) => error.message);
    if (killed) {
      await waitFor(() => gone, `the renderer ending for ${name}`);
      assert.strictEqual(gone.reason, 'killed', name);
    } else {
      assert.strictEqual(await sent, 'sent', name);
      await waitFor(async () => typeof (await forger.webContents.executeJavaScript('window.forged')) === 'boolean',
        'the device answering the small report');
      assert.strictEqual(gone, null, name);
    }
    forger.destroy();
  }
  assert.strictEqual(await page('return 6 * 7'), 42);
});

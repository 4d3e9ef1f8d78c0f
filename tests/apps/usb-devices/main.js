'use strict';

// navigator.usb of a page on USB devices of a made-up machine (udev's view
// comes from devices.umockdev; the Echo Box's usbfs node replays the
// transfers of devices.ioctl): the application's choice through
// "select-usb-device" with filters and exclusions, grants kept by the
// permission manager (a serial number) or only in memory, the protected
// classes and their handler, transfers both ways with their outcomes,
// everything the page's script refuses, unplugging and plugging in again,
// forgetting, and a compromised renderer's calls.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { waitFor, withTimeout, runWhenReady, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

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

const kVersions = { usbVersionMajor: 2, usbVersionMinor: 0, usbVersionSubminor: 0,
  deviceClass: 0, deviceSubclass: 0, deviceProtocol: 0,
  deviceVersionMajor: 1, deviceVersionMinor: 0, deviceVersionSubminor: 0 };
const kEcho = { productName: 'Echo Box', vendorId: 0x1209, productId: 0xEC40,
  manufacturerName: 'Kestrune Tests', serialNumber: 'EB-0001', ...kVersions };
const kWidget = { productName: 'Plain Widget', vendorId: 0x1209, productId: 0xEC41,
  manufacturerName: 'Kestrune Tests', ...kVersions };
const kRequest = "Failed to execute 'requestDevice' on 'USB': ";
const withoutId = ({ deviceId, ...rest }) => rest;

runWhenReady(async () => {
  const ses = session.defaultSession;
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  const page = (code) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { try { return await (async () => { ${code} })(); } ` +
    `catch (e) { return e.name + ': ' + e.message; } })()`);

  // The page cannot make devices or a second navigator.usb of its own.
  assert.strictEqual(await page(`const made = [];
    for (const make of [() => new USBDevice(), () => new USB(), () => new USBEndpoint()])
      try { make(); made.push('made'); } catch (e) { made.push(e.name + ': ' + e.message); }
    made.push(navigator.usb === navigator.usb, navigator.usb instanceof USB);
    return made.join()`),
  'TypeError: Illegal constructor,TypeError: Illegal constructor,TypeError: Illegal constructor,true,true');

  let answer = null;
  const seen = [];
  const frames = [];
  ses.on('select-usb-device', (event, details, callback) => {
    frames.push(details.frame);
    seen.push(details.deviceList);
    if (answer) answer(event, details.deviceList, callback);
  });
  const choose = (pick) => (event, list, callback) => {
    event.preventDefault();
    callback(pick(list));
  };
  const warnings = [];
  process.on('warning', (warning) => warnings.push([warning.name, warning.message]));
  const chosen = `const d = await navigator.usb.requestDevice(OPTIONS);
    return [d.productName, d.vendorId, d.productId, d.serialNumber].join()`;

  // Requests the page's script refuses before asking anyone; then what
  // each filter lets the application see (never the mass-storage disk)
  // and what the page gets for each answer.
  const cases = [
    { options: '', result: `TypeError: ${kRequest}1 argument required, but only 0 present.` },
    { options: '{}', result: `TypeError: ${kRequest}required member filters is undefined.` },
    { options: '{ filters: [{ productId: 1 }] }',
      result: `TypeError: ${kRequest}A filter containing a productId must also contain a vendorId.` },
    { options: '{ filters: [{ subclassCode: 1 }] }',
      result: `TypeError: ${kRequest}A filter containing a subclassCode must also contain a classCode.` },
    { options: '{ filters: [{ classCode: 1, protocolCode: 1 }] }',
      result: `TypeError: ${kRequest}A filter containing a protocolCode must also contain a subclassCode.` },
    { options: '{ filters: [], exclusionFilters: [] }',
      result: `TypeError: ${kRequest}'exclusionFilters', if present, must contain at least one filter.` },
    { options: '{ filters: [{ vendorId: 0x10000 }] }',
      result: `TypeError: ${kRequest}Value is outside the 'unsigned short' value range.` },
    { options: '{ filters: [{ classCode: 256 }] }',
      result: `TypeError: ${kRequest}Value is outside the 'octet' value range.` },
    { options: '{ filters: [] }', answer: null, result: `NotFoundError: ${kRequest}No device selected.`,
      list: [kEcho, kWidget] },
    { options: '{ filters: [] }', answer: choose(() => ''), result: `NotFoundError: ${kRequest}No device selected.` },
    { options: '{ filters: [{ vendorId: 0x1209, productId: 0xEC41 }] }', answer: () => {},
      result: `NotFoundError: ${kRequest}No device selected.`, list: [kWidget] },
    // A class of one of its interfaces (HID) names the Echo Box.
    { options: '{ filters: [{ classCode: 3 }] }', answer: null,
      result: `NotFoundError: ${kRequest}No device selected.`, list: [kEcho] },
    { options: '{ filters: [{ classCode: 3, subclassCode: 1 }] }', answer: null,
      result: `NotFoundError: ${kRequest}No device selected.`, list: [] },
    { options: '{ filters: [{ serialNumber: "EB-0001" }, { classCode: 0xFF }], exclusionFilters: [{ vendorId: 0x1209, productId: 0xEC40 }] }',
      answer: null, result: `NotFoundError: ${kRequest}No device selected.`, list: [kWidget] },
    { options: '{ filters: [{ vendorId: 0x0781 }] }', answer: null,
      result: `NotFoundError: ${kRequest}No device selected.`, list: [] },
    { options: '{ filters: [{ serialNumber: "EB-0001" }] }', answer: choose((list) => list[0].deviceId),
      result: 'Echo Box,4617,60480,EB-0001', list: [kEcho] },
  ];
  for (const c of cases) {
    answer = c.answer;
    seen.length = 0;
    const result = await page(chosen.replace('OPTIONS', c.options));
    assert.strictEqual(result, c.result, `${c.options}: ${result}`);
    // (In the order of the devices' ids, which are made up afresh.)
    const byName = (list) => list.map(withoutId).sort((a, b) => a.productName.localeCompare(b.productName));
    if (c.list) assert.deepStrictEqual(seen.map(byName), [c.list], `${c.options}: ${JSON.stringify(seen)}`);
    else if (!('answer' in c)) assert.deepStrictEqual(seen, [], c.options);
    for (const list of seen) {
      const listed = list.map((d) => d.deviceId);
      assert.deepStrictEqual(listed, [...listed].sort(), c.options);
    }
  }
  assert.ok(frames.length > 0 && frames.every((frame) => frame === win.webContents.mainFrame));

  // An id the chooser never had: a process warning, no device.
  answer = choose(() => 'no-such-device');
  assert.strictEqual(await page(chosen.replace('OPTIONS', '{ filters: [] }')),
    `NotFoundError: ${kRequest}No device selected.`);
  await waitFor(() => warnings.length > 0, 'the warning');
  assert.deepStrictEqual(warnings, [['UnknownUsbDeviceId', 'The device id no-such-device was not found.']]);

  // The Echo Box as the page sees it: its descriptors.
  assert.deepStrictEqual(JSON.parse(await page(`const [d] = await navigator.usb.getDevices();
    window.echo = d;
    return JSON.stringify({
      fields: [d.usbVersionMajor, d.usbVersionMinor, d.deviceClass, d.deviceVersionMajor,
               d.manufacturerName, d.opened, d.configuration.configurationValue,
               d.configurations.length, d.configuration === d.configurations[0]],
      interfaces: d.configuration.interfaces.map((i) => [i.interfaceNumber, i.claimed,
        i.alternate.alternateSetting,
        i.alternates.map((a) => [a.alternateSetting, a.interfaceClass, a.interfaceSubclass,
          a.endpoints.map((e) => [e.endpointNumber, e.direction, e.type, e.packetSize])])]),
    })`)), {
    fields: [2, 0, 0, 1, 'Kestrune Tests', false, 1, 1, true],
    interfaces: [
      [0, false, 0, [[0, 0xFF, 0, [[1, 'out', 'bulk', 64], [1, 'in', 'bulk', 64]]],
        [1, 0xFF, 1, [[2, 'in', 'interrupt', 8]]]]],
      [1, false, 0, [[0, 3, 0, [[3, 'in', 'interrupt', 8]]]]],
    ],
  });

  // The Echo Box's grant goes through the permission manager (so the
  // device-permission handler decides it); the widget's lives in memory.
  answer = choose((list) => list.find((d) => d.productName === 'Plain Widget').deviceId);
  assert.strictEqual(await page(chosen.replace('OPTIONS', '{ filters: [{ vendorId: 0x1209 }] }')),
    'Plain Widget,4617,60481,');
  const granted = async () => page(`const devices = await navigator.usb.getDevices();
    return devices.map((d) => d.productName).sort().join()`);
  assert.strictEqual(await granted(), 'Echo Box,Plain Widget');
  const asked = [];
  ses.setDevicePermissionHandler((details) => { asked.push(details); return false; });
  assert.strictEqual(await granted(), 'Plain Widget');
  assert.deepStrictEqual(asked.map((d) => [d.deviceType, d.origin, withoutId(d.device)]),
    [['usb', win.webContents.mainFrame.origin, kEcho]]);
  ses.setDevicePermissionHandler(null);
  assert.strictEqual(await granted(), 'Echo Box,Plain Widget');

  // The session's permission check says no: nothing is asked of the
  // application.
  const checks = [];
  ses.setPermissionCheckHandler((contents, permission) => { checks.push(permission); return permission !== 'usb'; });
  seen.length = 0;
  assert.strictEqual(await page(chosen.replace('OPTIONS', '{ filters: [] }')),
    `NotFoundError: ${kRequest}No device selected.`);
  assert.deepStrictEqual([seen, checks.filter((p) => p === 'usb')], [[], ['usb']]);
  ses.setPermissionCheckHandler(null);

  // Calls on the Echo Box, in order: what the page's script refuses, then
  // what the device answers (as its record says).
  const fail = (method, name, message) => `${name}: Failed to execute '${method}' on 'USBDevice': ${message}`;
  const notOpen = (method) => fail(method, 'InvalidStateError', 'The device must be opened first.');
  const noEndpoint = (method) => fail(method, 'NotFoundError',
    'The specified endpoint is not part of a claimed and selected alternate interface.');
  const vendor = (request, extra) => `{ requestType: 'vendor', recipient: 'device', request: ${request}, value: 0x1234, index: 0, ${extra || ''} }`;
  const steps = [
    ['echo.transferOut(1, new Uint8Array(4))', notOpen('transferOut')],
    ['echo.claimInterface(0)', notOpen('claimInterface')],
    ['echo.open()', 'undefined'],
    ['echo.opened', 'true'],
    ['echo.open()', 'undefined'],
    ['echo.claimInterface(5)', fail('claimInterface', 'NotFoundError',
      'The interface number provided is not supported by the device in its current configuration.')],
    // Interface 1 is HID: a protected class.
    ['echo.claimInterface(1)', fail('claimInterface', 'SecurityError',
      'The requested interface implements a protected class.')],
    ['echo.transferOut(1, new Uint8Array([10, 13, 3, 0]))', noEndpoint('transferOut')],
    ['echo.claimInterface(0)', 'undefined'],
    ['echo.configuration.interfaces[0].claimed', 'true'],
    ['echo.transferOut(1, new Uint8Array([10, 13, 3, 0])).then((r) => [r.status, r.bytesWritten])', 'ok,4'],
    ['echo.transferOut(1, new Uint8Array([10, 13, 3, 0]).buffer).then((r) => r.bytesWritten)', '4'],
    // Bytes the device does not take.
    ['echo.transferOut(1, new Uint8Array([9, 9, 9, 9]))', fail('transferOut', 'NetworkError',
      'A transfer error has occurred.')],
    ['echo.transferOut(1, [1, 2])', "TypeError: Failed to execute 'transferOut' on 'USBDevice': " +
      "parameter 2 is not of type '(ArrayBuffer or ArrayBufferView)'."],
    ['echo.transferIn(1, 64).then((r) => [r.status, new TextDecoder().decode(r.data)])', 'ok,Hello'],
    ['echo.transferIn(1, 16).then((r) => [r.status, r.data.byteLength])', 'stall,0'],
    ['echo.transferIn(1, 16 * 1024 * 1024 + 1)', fail('transferIn', 'DataError',
      'The requested length exceeds the maximum transfer size.')],
    ['echo.transferIn(16, 8)', noEndpoint('transferIn')],
    // Endpoint 2 belongs to the alternate setting that is not selected.
    ['echo.transferIn(2, 8)', noEndpoint('transferIn')],
    ['echo.transferIn(1, -1)', "TypeError: Failed to execute 'transferIn' on 'USBDevice': " +
      "Value is outside the 'unsigned long' value range."],
    // The Echo Box has no isochronous endpoints.
    ['echo.isochronousTransferIn(1, [8, 8])', fail('isochronousTransferIn', 'InvalidAccessError',
      'The specified endpoint is not an isochronous endpoint.')],
    ['echo.isochronousTransferIn(3, [8])', noEndpoint('isochronousTransferIn')],
    ['echo.isochronousTransferIn(1, [])', fail('isochronousTransferIn', 'DataError',
      'A transfer takes 1 to 4096 packets of at most 16777216 bytes in all.')],
    ['echo.isochronousTransferOut(1, new Uint8Array(4), [8])', fail('isochronousTransferOut', 'DataError',
      'The data buffer must be as long as the packets together.')],
    [`echo.controlTransferOut(${vendor(1)}, new Uint8Array([0xCA, 0xFE])).then((r) => [r.status, r.bytesWritten])`,
      'ok,2'],
    [`echo.controlTransferIn({ requestType: 'vendor', recipient: 'device', request: 2, value: 0, index: 0 }, 4)
      .then((r) => [r.status, r.data.byteLength])`, 'stall,0'],
    [`echo.controlTransferIn({ requestType: 'vendor', recipient: 'interface', request: 2, value: 0, index: 1 }, 4)`,
      fail('controlTransferIn', 'InvalidStateError', 'The specified interface is not claimed.')],
    [`echo.controlTransferIn({ requestType: 'vendor', recipient: 'endpoint', request: 2, value: 0, index: 0x82 }, 4)`,
      noEndpoint('controlTransferIn')],
    [`echo.controlTransferIn({ requestType: 'bogus', recipient: 'device', request: 2, value: 0, index: 0 }, 4)`,
      "TypeError: Failed to execute 'controlTransferIn' on 'USBDevice': " +
      "The provided value 'bogus' is not a valid enum value of type USBRequestType."],
    [`echo.controlTransferIn({ requestType: 'vendor', recipient: 'device', request: 2, value: 0 }, 4)`,
      "TypeError: Failed to execute 'controlTransferIn' on 'USBDevice': required member index is undefined."],
    [`echo.controlTransferIn({ requestType: 'vendor', recipient: 'device', request: 2, value: 0, index: 0 }, 0x10000)`,
      "TypeError: Failed to execute 'controlTransferIn' on 'USBDevice': " +
      "Value is outside the 'unsigned short' value range."],
    ['echo.selectAlternateInterface(1, 0)', fail('selectAlternateInterface', 'InvalidStateError',
      'The interface is not claimed.')],
    ['echo.selectAlternateInterface(0, 7)', fail('selectAlternateInterface', 'NotFoundError',
      'The alternate setting provided is not supported by the device in its current configuration.')],
    ["echo.clearHalt('in', 1)", 'undefined'],
    ["echo.clearHalt('in', 2)", noEndpoint('clearHalt')],
    ['echo.selectConfiguration(2)', fail('selectConfiguration', 'NotFoundError',
      'The configuration value provided is not supported by the device.')],
    ['echo.releaseInterface(0)', 'undefined'],
    ['echo.configuration.interfaces[0].claimed', 'false'],
    ['echo.transferIn(1, 64)', noEndpoint('transferIn')],
    ['echo.selectConfiguration(1)', 'undefined'],
    ['echo.reset()', 'undefined'],
    ['echo.close()', 'undefined'],
    ['echo.opened', 'false'],
    ['echo.transferIn(1, 64)', notOpen('transferIn')],
  ];
  for (const [call, expected] of steps)
    { const got = await page(`return String(await ${call})`); assert.strictEqual(got, expected, `${call}: ${got}`); }

  // The application lets the page have HID interfaces: the page can claim
  // the Echo Box's from its next opening on.
  const offered = [];
  ses.setUSBProtectedClassesHandler((details) => {
    offered.push(details.protectedClasses);
    return details.protectedClasses.filter((name) => name !== 'hid');
  });
  assert.strictEqual(await page(`await echo.open(); await echo.claimInterface(1);
    return String(echo.configuration.interfaces[1].claimed)`), 'true');
  assert.deepStrictEqual(offered,
    [['audio', 'hid', 'mass-storage', 'smart-card', 'video', 'audio-video', 'wireless']]);
  ses.setUSBProtectedClassesHandler(null);
  assert.strictEqual(await page('await echo.close(); await echo.open(); return String(await echo.claimInterface(1))'),
    fail('claimInterface', 'SecurityError', 'The requested interface implements a protected class.'));

  // Unplugged, both devices are gone for the page (the open one closed,
  // disconnect events) and announced to the application, while it decides
  // on a request that excludes the widget; plugged in again, the Echo Box
  // is recognised by its serial number and is the page's still, as a new
  // device, while the widget's grant went with it. The open request hears
  // only of the device it may offer coming back.
  let decide = null;
  answer = (event, list, callback) => { event.preventDefault(); decide = callback; };
  const open = page(`return await navigator.usb.requestDevice({ filters: [],
    exclusionFilters: [{ vendorId: 0x1209, productId: 0xEC41 }] }).then((d) => d.productName, (e) => e.name)`);
  await waitFor(() => decide, 'the request the application keeps open');
  const removed = [];
  ses.on('usb-device-removed', (event, device, contents) => removed.push([device.productName, contents === win.webContents]));
  const added = [];
  ses.on('usb-device-added', (event, device) => added.push(device.productName));
  assert.strictEqual(await page(`window.events = [];
    window.widget = (await navigator.usb.getDevices()).find((d) => d.productName === 'Plain Widget');
    navigator.usb.onconnect = (e) => events.push(['connect', e.device.productName, e.device === echo]);
    navigator.usb.ondisconnect = (e) => events.push(['disconnect', e.device.productName, e.device.opened]);
    return String(echo.opened)`), 'true');
  const pendingIn = page('return await echo.transferIn(1, 32).then(() => "done", (e) => e.name)');
  testbed('remove /sys/devices/pci0000:00/usb1/1-2');
  testbed('remove /sys/devices/pci0000:00/usb1/1-3');
  await waitFor(async () => (await page('return events.length')) === 2, 'the page hearing the devices go');
  assert.deepStrictEqual(await page('return events.splice(0)'),
    [['disconnect', 'Echo Box', false], ['disconnect', 'Plain Widget', false]]);
  assert.ok(['NotFoundError', 'NetworkError'].includes(await pendingIn), 'a transfer under the unplug fails');
  await waitFor(() => removed.length === 2, 'usb-device-removed');
  assert.deepStrictEqual(removed, [['Echo Box', true], ['Plain Widget', true]]);
  assert.strictEqual(await page('return await echo.open().then(() => "opened", (e) => e.name)'), 'NotFoundError');
  // The widget first: once the Echo Box is announced, so was the widget.
  assert.match(testbed(`add ${path.join(__dirname, 'replugged-widget.umockdev')}`), /^done/);
  assert.match(testbed(`add ${path.join(__dirname, 'replugged.umockdev')}`), /^done/);
  await waitFor(async () => (await page('return events.length')) === 1, 'the page hearing the Echo Box come');
  assert.deepStrictEqual(await page('return events.splice(0)'), [['connect', 'Echo Box', false]]);
  await waitFor(() => added.includes('Echo Box'), 'usb-device-added');
  assert.deepStrictEqual(added, ['Echo Box']);
  decide('');
  assert.strictEqual(await open, 'NotFoundError');
  assert.strictEqual(await granted(), 'Echo Box');

  // The page gives the Echo Box back: the session hears it, the grant goes.
  const revoked = nextEvent(ses, 'usb-device-revoked');
  assert.strictEqual(await page(`const back = (await navigator.usb.getDevices())[0];
    await back.forget(); return String(back.opened)`), 'false');
  const [, details] = await withTimeout(revoked, 'usb-device-revoked');
  assert.deepStrictEqual(withoutId(details.device), kEcho);
  assert.strictEqual(details.origin, win.webContents.mainFrame.origin);
  assert.strictEqual(await granted(), '');

  // A compromised renderer naming devices it was never given, asking with
  // filters no page's script lets through, sending on an interface it did
  // not claim or asking for more than any transfer carries is ended; a
  // transfer on its claimed interface is no offence.
  for (const [kind, killed] of [['device', true], ['forget', true], ['filters', true],
    ['unclaimed', true], ['oversize', true], ['claimed', false]]) {
    const forger = new BrowserWindow({ show: false, webPreferences: {
      nodeIntegration: true, contextIsolation: false, sandbox: false } });
    await withTimeout(forger.loadFile(path.join(__dirname, 'page.html')), 'the forging page');
    answer = choose((list) => list[0].deviceId);
    assert.strictEqual(await forger.webContents.executeJavaScript(
      '(async () => (await navigator.usb.requestDevice({ filters: [{ serialNumber: "EB-0001" }] })).productName)()'),
    'Echo Box');
    let gone = null;
    forger.webContents.once('render-process-gone', (event, goneDetails) => { gone = goneDetails; });
    const sent = forger.webContents.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).forgeUsbCall(${JSON.stringify(kind)}, (r) => { window.forged = r; }); 'sent'`)
      .catch((error) => error.message);
    if (killed) {
      await waitFor(() => gone, `the renderer ending for ${kind}`);
      assert.strictEqual(gone.reason, 'killed', kind);
    } else {
      assert.strictEqual(await sent, 'sent', kind);
      await waitFor(async () => typeof (await forger.webContents.executeJavaScript('window.forged')) === 'string',
        'the device answering the transfer');
      assert.strictEqual(await forger.webContents.executeJavaScript('window.forged'), 'status 0, 4 bytes');
      assert.strictEqual(gone, null, kind);
    }
    forger.destroy();
  }
  assert.strictEqual(await page('return 6 * 7'), 42);
});

'use strict';

// navigator.bluetooth of a page beside a fake BlueZ on a private bus: the
// application's choice through "select-bluetooth-device" (the list as the
// scan finds devices, filters, names changing, one chooser per frame, the
// callback's rules), GATT services and characteristics with the page's
// allowed services, reads, writes of both kinds and notifications,
// disconnections from either side, pairing through the session's handler
// (confirm, PIN shown, PIN entered, passkey), signals and agent calls from
// anyone but BlueZ ignored, renderers that forge ids ended, and an adapter
// that is off or missing.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const path = require('node:path');
const { app, BrowserWindow, session } = require('kestrune');
const { failNow } = require('../support/check');
const { waitFor, withTimeout, runWhenReady, nextEvent } = require('../support/gui');
const { rendererForgeryPath } = require('../support/renderer-forgery');

if (!process.env.FAKE_BLUEZ_BUS) {
  const fake = path.join(__dirname, '..', 'support', 'fake-bluez.py');
  app.whenReady().then(() => {
    let failed = false;
    for (const [name, fakeArgs] of [['main', []], ['powered-off', ['--powered-off']],
      ['no-adapter', ['--no-adapter']]]) {
      const result = childProcess.spawnSync(fake, [...fakeArgs, '--', process.execPath, __dirname], {
        env: { ...process.env, BLUETOOTH_SCENARIO: name },
        stdio: ['ignore', 'inherit', 'inherit'],
      });
      if (result.status !== 0) {
        console.error(`scenario ${name} failed`);
        failed = true;
      }
    }
    app.exit(failed ? 1 : 0);
  }).catch(failNow);
  return;
}

function control(method, ...args) {
  return childProcess.execFileSync('dbus-send', [`--bus=${process.env.FAKE_BLUEZ_BUS}`,
    '--print-reply=literal', '--dest=org.bluez', '/org/kestrune/FakeControl',
    `org.kestrune.FakeControl.${method}`, ...args], { encoding: 'utf8' }).trim();
}
const fakeState = () => JSON.parse(control('State'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const uuid = (n) => `0000${n}-0000-1000-8000-00805f9b34fb`;
const HEART_RATE = uuid('180d');
const BATTERY = uuid('180f');
const DEVICE_INFO = uuid('180a');
const CUSTOM = 'a1b2c3d4-0000-1000-8000-00805f9b34fb';
const PULSE = 'AA:00:00:00:00:01';
const CELL = 'AA:00:00:00:00:02';
const OTHER = 'AA:00:00:00:00:03';
const PULSE_TWO = 'AA:00:00:00:00:04';
const battery = { uuid: BATTERY, characteristics: [
  { uuid: uuid('2a19'), flags: ['read', 'notify'], value: [87] }] };
const kDevices = [
  { address: PULSE, name: 'Pulse', uuids: [HEART_RATE, BATTERY, DEVICE_INFO], services: [
    { uuid: HEART_RATE, characteristics: [
      { uuid: uuid('2a37'), flags: ['notify'], descriptors: [{ uuid: uuid('2902'), value: [0, 0] }] },
      { uuid: uuid('2a38'), flags: ['read'], value: [1], descriptors: [
        { uuid: uuid('2901'), value: [67, 104, 101, 115, 116] }, { uuid: uuid('2900'), value: [0, 0] }] },
      { uuid: uuid('2a39'), flags: ['write'] },
      { uuid: CUSTOM, flags: ['write-without-response'] }] },
    battery,
    { uuid: DEVICE_INFO, characteristics: [
      { uuid: uuid('2a29'), flags: ['read'], value: [65, 99, 109, 101] }] }] },
  { address: CELL, name: 'Cell', uuids: [BATTERY], services: [battery] },
  { address: OTHER, uuids: [] },
  { address: PULSE_TWO, name: 'Pulse Two', uuids: [HEART_RATE] },
];
// Devices that want pairing, each answered differently.
const kLocks = [
  { address: 'AA:00:00:00:01:01', pairing: 'confirm' },
  { address: 'AA:00:00:00:01:02', pairing: 'confirmPin', passkey: 123456 },
  { address: 'AA:00:00:00:01:03', pairing: 'providePin', pin: '0000' },
  { address: 'AA:00:00:00:01:04', pairing: 'passkey', passkey: 4321 },
  { address: 'AA:00:00:00:01:05', pairing: 'providePin', pin: '9999' },
  { address: 'AA:00:00:00:01:06', pairing: 'confirm' },
].map((lock, i) => ({ ...lock, name: `Lock ${i + 1}`, uuids: [BATTERY], services: [battery] }));

const kRequestPrefix = "Failed to execute 'requestDevice' on 'Bluetooth': ";
const kCancelled = 'NotFoundError: User cancelled the requestDevice() chooser.';
const kNoAdapter = 'NotFoundError: Bluetooth adapter not available.';

async function openPage(webPreferences = {}) {
  const win = new BrowserWindow({ show: false, webPreferences });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  // As if the person had just clicked the page.
  const page = (code, userGesture = true) => win.webContents.mainFrame.executeJavaScript(
    `(async () => { try { return await (async () => { ${code} })(); } ` +
    `catch (e) { return e.name + ': ' + e.message; } })()`, userGesture);
  return { win, page };
}

async function mainScenario() {
  for (const device of [...kDevices, ...kLocks]) control('AddDevice', `string:${JSON.stringify(device)}`);
  const { win, page } = await openPage();
  const ses = session.defaultSession;

  assert.strictEqual(await page(`return [navigator.bluetooth === navigator.bluetooth,
    navigator.bluetooth instanceof Bluetooth, await navigator.bluetooth.getAvailability(),
    BluetoothUUID.getService('heart_rate'), BluetoothUUID.canonicalUUID(0x2a37),
    BluetoothUUID.getCharacteristic('${CUSTOM}')].join()`, false),
  `true,true,true,${HEART_RATE},${uuid('2a37')},${CUSTOM}`);
  // A chooser only while the person uses the page.
  assert.strictEqual(await page(`await navigator.bluetooth.requestDevice({ acceptAllDevices: true });
    return 'granted'`, false),
  `SecurityError: ${kRequestPrefix}Must be handling a user gesture to show a permission request.`);
  assert.strictEqual(fakeState().discoveryStarts, 0);
  assert.strictEqual(await page('try { new BluetoothDevice(); } catch (e) { return e.message; }'),
    'Illegal constructor');

  const seen = [];
  let answer = null;
  win.webContents.on('select-bluetooth-device', (event, list, callback) => {
    seen.push(list);
    if (answer) answer(event, list, callback);
  });

  // Options the page's script refuses before anything is asked.
  const refused = [
    ['', `TypeError: ${kRequestPrefix}Either 'filters' should be present or 'acceptAllDevices' should be true, but not both.`],
    [`{ acceptAllDevices: true, filters: [{ name: 'x' }] }`, `TypeError: ${kRequestPrefix}Either 'filters' should be present or 'acceptAllDevices' should be true, but not both.`],
    ['{ filters: [] }', `TypeError: ${kRequestPrefix}'filters' member must be non-empty to find any devices.`],
    ['{ filters: [{}] }', `TypeError: ${kRequestPrefix}A filter must restrict the devices in some way.`],
    ['{ filters: [{ services: [] }] }', `TypeError: ${kRequestPrefix}'services', if present, must contain at least one service.`],
    [`{ filters: [{ namePrefix: '' }] }`, `TypeError: ${kRequestPrefix}'namePrefix', if present, must be non-empty.`],
    [`{ filters: [{ name: 'é'.repeat(125) }] }`, `TypeError: ${kRequestPrefix}A device name can't be longer than 248 bytes.`],
    [`{ filters: [{ services: ['no_such_service'] }] }`, /^TypeError: Failed to execute 'getService' on 'BluetoothUUID': Invalid Service name: 'no_such_service'/],
    [`{ filters: [{ services: ['0000180D-0000-1000-8000-00805F9B34FB'] }] }`, /^TypeError: .*Invalid Service name/],
  ];
  for (const [options, result] of refused) {
    const got = await page(`await navigator.bluetooth.requestDevice(${options}); return 'granted'`);
    if (typeof result === 'string') assert.strictEqual(got, result, options);
    else assert.match(got, result, options);
  }
  assert.deepStrictEqual(seen, []);

  // The list grows as the scan finds devices; only those passing the
  // filters are offered, by address order, and the page gets an id of its
  // own, never the address.
  answer = (event, list, callback) => {
    event.preventDefault();
    if (list.length === 2) callback(PULSE);
  };
  assert.strictEqual(await page(`const d = await navigator.bluetooth.requestDevice({
      filters: [{ services: ['heart_rate'] }], optionalServices: ['battery_service'] });
    window.pulse = d;
    return [d.name, d.id.includes(':'), d.id.length > 8, d.gatt.connected, d.gatt.device === d].join()`),
  'Pulse,false,true,false,true');
  assert.deepStrictEqual(seen.at(-1), [{ deviceName: 'Pulse', deviceId: PULSE },
    { deviceName: 'Pulse Two', deviceId: PULSE_TWO }]);
  for (const list of seen) {
    for (const d of list) assert.ok([PULSE, PULSE_TWO].includes(d.deviceId), d.deviceId);
  }
  // Every device seen once: one more event per device and the start's.
  assert.deepStrictEqual(seen.map((l) => l.length), [0, 1, 2]);

  // A name that changes is offered again; a name change sent by anyone
  // but BlueZ is not. "" cancels.
  seen.length = 0;
  let renamed = false;
  answer = (event, list, callback) => {
    event.preventDefault();
    const cell = list.find((d) => d.deviceId === CELL);
    if (cell && !renamed) {
      renamed = true;
      assert.strictEqual(control('Forge', 'string:name', `string:${CELL}`), 'sent');
      control('SetName', `string:${CELL}`, 'string:Cell Renamed');
    } else if (cell && cell.deviceName === 'Cell Renamed') {
      callback('');
    }
  };
  assert.strictEqual(await page(`await navigator.bluetooth.requestDevice({ acceptAllDevices: true });
    return 'granted'`), kCancelled);
  const last = seen.at(-1);
  assert.deepStrictEqual(last.map((d) => d.deviceId), [PULSE, CELL, OTHER, PULSE_TWO].concat(
    kLocks.map((l) => l.address)).sort());
  assert.strictEqual(last.find((d) => d.deviceId === OTHER).deviceName, '');
  assert.ok(!seen.some((l) => l.some((d) => d.deviceName === 'Forged name')));

  // One chooser per frame: a second request ends the first. The callback
  // needs a string and answers once.
  const callbacks = [];
  answer = (event, list, callback) => { event.preventDefault(); callbacks.push([list, callback]); };
  assert.strictEqual(await page(`window.first = navigator.bluetooth.requestDevice({
    filters: [{ namePrefix: 'Pulse' }] }).then((d) => d.name, (e) => e.name + ': ' + e.message);
    return 'started'`), 'started');
  await waitFor(() => callbacks.some(([list]) => list.length === 2), 'the first request');
  callbacks.length = 0;
  const second = page(`const d = await navigator.bluetooth.requestDevice({
    filters: [{ name: 'Cell Renamed' }] }); return [await window.first, d.name].join()`);
  await waitFor(() => callbacks.some(([list]) => list.length === 1), 'the second request');
  const [, callback] = callbacks.at(-1);
  assert.throws(() => callback(), { name: 'TypeError', message: 'Insufficient number of arguments.' });
  assert.throws(() => callback(42), { name: 'TypeError',
    message: /^Error processing argument at index \d+, conversion failure from / });
  callback(CELL);
  assert.throws(() => callback(CELL), /One-time callback was called more than once/);
  assert.strictEqual(await second, `${kCancelled},Cell Renamed`);

  // A handler that lets the default happen gets the first device found;
  // the same device is the same object. A device outside the filters is
  // never given.
  answer = () => {};
  assert.strictEqual(await page(`const d = await navigator.bluetooth.requestDevice({
    filters: [{ namePrefix: 'Pulse' }] }); return d === window.pulse`), true);
  answer = (event, list, callback) => { event.preventDefault(); callback(OTHER); };
  assert.strictEqual(await page(`await navigator.bluetooth.requestDevice({
    filters: [{ services: ['battery_service'] }] }); return 'granted'`),
  'NetworkError: Bluetooth Device is no longer in range.');

  await gattChecks(page);
  await pairingChecks(ses, win, page, (fn) => { answer = fn; });
  // No grant outlives its request: the framework keeps no Bluetooth
  // permissions.
  assert.strictEqual(await page('return (await navigator.bluetooth.getDevices()).length'), 0);

  // The page gives the Pulse back: it is disconnected, the same object
  // connects no more (and disconnecting it again is harmless), and a new
  // request gives the device again as a new object.
  assert.strictEqual(await page(`await window.pulse.gatt.connect();
    await window.pulse.forget();
    const again = await window.pulse.gatt.connect().then(() => 'connected', (e) => e.name + ': ' + e.message);
    window.pulse.gatt.disconnect();
    return [window.pulse.gatt.connected, again].join()`),
  'false,NetworkError: The device was forgotten; request it again.');
  await waitFor(() => !fakeState().devices[PULSE].connected, 'the forgotten device disconnecting');
  answer = () => {};
  assert.strictEqual(await page(`const d = await navigator.bluetooth.requestDevice({
    filters: [{ namePrefix: 'Pulse' }] }); const fresh = d !== window.pulse; window.pulse = d;
    return [fresh, d.name].join()`), 'true,Pulse');

  // The page's connections end with the page.
  assert.strictEqual(await page('await window.pulse.gatt.connect(); return window.pulse.gatt.connected'), true);
  win.destroy();
  await waitFor(() => !fakeState().devices[PULSE].connected, 'the closed page\'s connection ending');

  await forgeryChecks();
}

async function gattChecks(page) {
  const kDisconnected = 'NetworkError: GATT Server is disconnected. Cannot perform GATT operations. ' +
    '(Re)connect first with `device.gatt.connect`.';
  assert.strictEqual(await page(`await pulse.gatt.getPrimaryService('heart_rate'); return 'got'`),
    'NetworkError: GATT Server is disconnected. Cannot retrieve services. (Re)connect first with `device.gatt.connect`.');
  // disconnect() while connecting ends the attempt.
  assert.strictEqual(await page(`const attempt = pulse.gatt.connect(); pulse.gatt.disconnect();
    await attempt; return 'connected'`), 'AbortError: Connection is aborted.');
  await waitFor(() => !fakeState().devices[PULSE].connected, 'the aborted connection let go');
  assert.strictEqual(await page(`const [g, h] = await Promise.all([pulse.gatt.connect(), pulse.gatt.connect()]);
    return [g === pulse.gatt, h === g, pulse.gatt.connected].join()`), 'true,true,true');
  assert.strictEqual(fakeState().devices[PULSE].connected, true);

  // Only the services the page asked for, the same objects each time.
  assert.strictEqual(await page(`const all = await pulse.gatt.getPrimaryServices();
    const hr = await pulse.gatt.getPrimaryService('heart_rate');
    window.hr = hr;
    return [all.map((s) => s.uuid).join(' '), all[0] === hr, hr.isPrimary, hr.device === pulse].join()`),
  `${HEART_RATE} ${BATTERY},true,true,true`);
  const notAllowed = "SecurityError: Origin is not allowed to access the service. Tip: Add the " +
    "service UUID to 'optionalServices' in requestDevice() options.";
  for (const service of ["'device_information'", '0x1802']) {
    assert.strictEqual(await page(`await pulse.gatt.getPrimaryService(${service}); return 'got'`),
      notAllowed, service);
  }
  assert.strictEqual(await page(`return (await pulse.gatt.getPrimaryServices('battery_service')).length`), 1);

  assert.strictEqual(await page(`const cs = await hr.getCharacteristics();
    window.cs = Object.fromEntries(cs.map((c) =>
      [c.uuid.startsWith('0000') ? c.uuid.slice(4, 8) : c.uuid.slice(0, 4), c]));
    const p = cs[0].properties;
    return [cs.map((c) => c.uuid.slice(0, 8)).join(' '), p.notify, p.read, p.write,
      cs[3].properties.writeWithoutResponse, cs[0].service === hr,
      await hr.getCharacteristic('heart_rate_measurement') === cs[0]].join()`),
  '00002a37 00002a38 00002a39 a1b2c3d4,true,false,false,true,true,true');
  assert.strictEqual(await page(`await hr.getCharacteristic('battery_level'); return 'got'`),
    `NotFoundError: No Characteristics matching UUID ${uuid('2a19')} found in Service.`);

  // Reads fire characteristicvaluechanged; what a characteristic does not
  // allow is refused before it reaches the device.
  assert.strictEqual(await page(`let events = 0;
    cs['2a38'].addEventListener('characteristicvaluechanged', () => events++);
    const v = await cs['2a38'].readValue();
    return [v.getUint8(0), v.byteLength, events, cs['2a38'].value === v].join()`), '1,1,1,true');
  const notPermitted = 'NotSupportedError: GATT operation not permitted.';
  const writes = [
    [`cs['2a37'].readValue()`, notPermitted],
    [`cs['2a39'].writeValue(new Uint8Array([1, 2]))`, 'done', { value: [1, 2], type: 'request' }],
    [`cs['2a39'].writeValueWithResponse(new Uint16Array([0x0403]).buffer)`, 'done',
      { value: [3, 4], type: 'request' }],
    [`cs['a1b2'].writeValueWithoutResponse(new DataView(new Uint8Array([9, 8, 7]).buffer, 1))`, 'done',
      { value: [8, 7], type: 'command' }],
    [`cs['a1b2'].writeValue(new Uint8Array([5]))`, 'done', { value: [5], type: 'command' }],
    [`cs['a1b2'].writeValueWithResponse(new Uint8Array([1]))`, notPermitted],
    [`cs['2a39'].writeValueWithoutResponse(new Uint8Array([1]))`, notPermitted],
    [`cs['2a39'].writeValue(new Uint8Array(513))`, "InvalidModificationError: Value can't exceed 512 bytes."],
    [`cs['2a39'].writeValue('text')`, /^TypeError: .*not of type '\(ArrayBuffer or ArrayBufferView\)'/],
  ];
  for (const [code, result, written] of writes) {
    const before = fakeState().writes.length;
    const got = await page(`await ${code}; return 'done'`);
    if (typeof result === 'string') assert.strictEqual(got, result, code);
    else assert.match(got, result, code);
    const after = fakeState().writes;
    if (written) {
      assert.strictEqual(after.length, before + 1, code);
      assert.deepStrictEqual({ value: after.at(-1).value, type: after.at(-1).type }, written, code);
    } else {
      assert.strictEqual(after.length, before, code);
    }
  }

  // Descriptors: read and written, but the configuration of
  // notifications is the browser's.
  assert.strictEqual(await page(`const ds = await cs['2a38'].getDescriptors();
    const user = await cs['2a38'].getDescriptor('gatt_characteristic_user_description');
    const text = new TextDecoder().decode(await user.readValue());
    await user.writeValue(new TextEncoder().encode('Wrist'));
    return [ds.map((d) => d.uuid.slice(4, 8)).join(' '), ds[0] === user, user.characteristic === cs['2a38'],
      text, new TextDecoder().decode(user.value)].join()`), '2901 2900,true,true,Chest,Wrist');
  assert.deepStrictEqual(fakeState().writes.at(-1),
    { address: PULSE, uuid: uuid('2901'), value: [87, 114, 105, 115, 116], type: 'descriptor' });
  assert.strictEqual(await page(`const c = await cs['2a37'].getDescriptor(0x2902);
    await c.writeValue(new Uint8Array([1, 0])); return 'written'`), notPermitted);
  assert.strictEqual(await page(`await cs['2a39'].getDescriptors(); return 'got'`),
    'NotFoundError: No Descriptors found in Characteristic.');
  assert.strictEqual(await page(`await cs['2a38'].getDescriptor(0x2902); return 'got'`),
    `NotFoundError: No Descriptors matching UUID ${uuid('2902')} found in Characteristic.`);

  // Notifications while started, none after they stop.
  assert.strictEqual(await page(`window.values = [];
    cs['2a37'].oncharacteristicvaluechanged = (e) =>
      values.push([...new Uint8Array(e.target.value.buffer)].join(' '));
    return await cs['2a37'].startNotifications() === cs['2a37']`), true);
  assert.deepStrictEqual(fakeState().notifying, [{ address: PULSE, uuid: uuid('2a37') }]);
  control('Notify', `string:${PULSE}`, `string:${uuid('2a37')}`, 'string:0648');
  control('Notify', `string:${PULSE}`, `string:${uuid('2a37')}`, 'string:0649');
  await waitFor(async () => (await page('return values.length')) === 2, 'two notifications');
  assert.strictEqual(await page('return values.join()'), '6 72,6 73');
  assert.strictEqual(await page(`return await cs['2a37'].stopNotifications() === cs['2a37']`), true);
  await waitFor(() => fakeState().notifying.length === 0, 'notifications stopping');
  control('Notify', `string:${PULSE}`, `string:${uuid('2a37')}`, 'string:0700');
  await sleep(200);
  assert.strictEqual(await page('return values.join()'), '6 72,6 73');
  assert.strictEqual(await page(`await cs['2a39'].startNotifications(); return 'started'`), notPermitted);

  // The device going away: gattserverdisconnected, and GATT calls fail.
  assert.strictEqual(await page(`window.gone = 0;
    pulse.ongattserverdisconnected = () => gone++; return 'listening'`), 'listening');
  control('DropConnection', `string:${PULSE}`);
  await waitFor(async () => (await page('return gone')) === 1, 'gattserverdisconnected');
  assert.strictEqual(await page('return pulse.gatt.connected'), false);
  assert.strictEqual(await page(`await cs['2a38'].readValue(); return 'read'`), kDisconnected);

  // The page disconnecting: the event once, and the device is let go.
  assert.strictEqual(await page(`await pulse.gatt.connect();
    const battery = await pulse.gatt.getPrimaryService('battery_service');
    const level = await (await battery.getCharacteristic('battery_level')).readValue();
    pulse.gatt.disconnect();
    pulse.gatt.disconnect();
    return [level.getUint8(0), gone, pulse.gatt.connected].join()`), '87,2,false');
  await waitFor(() => !fakeState().devices[PULSE].connected, 'the device disconnected');
  assert.strictEqual(await page('await new Promise((r) => setTimeout(r, 100)); return gone'), 2);
}

async function pairingChecks(ses, win, page, setAnswer) {
  assert.throws(() => ses.setBluetoothPairingHandler('x'),
    { name: 'TypeError', message: 'Must pass null or function' });
  const asked = [];
  let respond = null;
  ses.setBluetoothPairingHandler((details, callback) => {
    asked.push({ ...details, keys: Object.keys(details).sort(),
      fromPage: details.frame && details.frame.routingId === win.webContents.mainFrame.routingId });
    respond(callback);
  });
  const cases = [
    [kLocks[0], { confirmed: true }, 'true',
      { deviceId: kLocks[0].address, pairingKind: 'confirm' }, { outcome: 'paired' }],
    [kLocks[1], { confirmed: false }, 'NetworkError: Authentication failed.',
      { deviceId: kLocks[1].address, pairingKind: 'confirmPin', pin: '123456' }, { outcome: 'refused' }],
    [kLocks[2], { confirmed: true, pin: '  0000\n' }, 'true',
      { deviceId: kLocks[2].address, pairingKind: 'providePin' }, { outcome: 'paired', answer: '0000' }],
    [kLocks[3], { confirmed: true, pin: ' 4321 ' }, 'true',
      { deviceId: kLocks[3].address, pairingKind: 'providePin' }, { outcome: 'paired', answer: 4321 }],
    // A PIN without "confirmed" is no confirmation.
    [kLocks[4], { pin: '9999' }, 'NetworkError: Authentication failed.',
      { deviceId: kLocks[4].address, pairingKind: 'providePin' }, { outcome: 'refused' }],
  ];
  for (const [lock, response, result, details, fake] of cases) {
    setAnswer((event, list, callback) => {
      event.preventDefault();
      if (list.length === 1) callback(lock.address);
    });
    assert.strictEqual(await page(`window.lock = await navigator.bluetooth.requestDevice({
      filters: [{ name: '${lock.name}' }] }); return lock.name`), lock.name);
    asked.length = 0;
    respond = (callback) => callback(response);
    if (lock === kLocks[0]) {
      // While BlueZ's question waits, the same question from anyone but
      // BlueZ is refused unasked.
      respond = async (callback) => {
        assert.strictEqual(control('Forge', 'string:pair', `string:${lock.address}`), 'sent');
        await waitFor(() => fakeState().forged.length === 1, 'the forged question answered');
        callback(response);
      };
    }
    const before = fakeState().pairings.length;
    assert.strictEqual(await page('await lock.gatt.connect(); return String(lock.gatt.connected)'),
      result, lock.pairing);
    assert.strictEqual(asked.length, 1, lock.pairing);
    const { keys, fromPage, frame, ...rest } = asked[0];
    assert.deepStrictEqual(rest, details, lock.pairing);
    assert.deepStrictEqual(keys, Object.keys(details).sort(), lock.pairing);
    assert.strictEqual(fromPage, true, lock.pairing);
    const pairings = fakeState().pairings;
    assert.strictEqual(pairings.length, before + 1, lock.pairing);
    const { outcome, answer } = pairings.at(-1);
    assert.deepStrictEqual({ outcome, ...(fake.answer !== undefined ? { answer } : {}) }, fake,
      lock.pairing);
    assert.strictEqual(fakeState().devices[lock.address].paired, outcome === 'paired');
  }

  assert.deepStrictEqual(fakeState().forged, ['org.bluez.Error.Rejected']);

  // Without a handler pairing is refused.
  ses.setBluetoothPairingHandler(null);
  asked.length = 0;
  setAnswer((event, list, callback) => { event.preventDefault(); if (list.length === 1) callback(kLocks[5].address); });
  assert.strictEqual(await page(`const d = await navigator.bluetooth.requestDevice({
    filters: [{ name: '${kLocks[5].name}' }] }); await d.gatt.connect(); return 'connected'`),
  'NetworkError: Authentication failed.');
  assert.strictEqual(fakeState().pairings.at(-1).outcome, 'refused');
  assert.strictEqual(asked.length, 0);
}

async function forgeryChecks() {
  // A renderer naming devices, services or characteristics it was never
  // given, or asking with options its script refuses, is ended; the
  // browser goes on.
  for (const kind of ['connect', 'forget', 'read', 'service', 'descriptor', 'options']) {
    const { win, page } = await openPage({ nodeIntegration: true, contextIsolation: false, sandbox: false });
    const gone = nextEvent(win.webContents, 'render-process-gone');
    page(`require(${JSON.stringify(rendererForgeryPath)}).forgeBluetooth('${kind}'); return 1`).catch(() => {});
    const [, details] = await withTimeout(gone, `the renderer forging ${kind} ending`);
    assert.strictEqual(details.reason, 'killed', kind);
    win.destroy();
  }
  const { win, page } = await openPage();
  assert.strictEqual(await page('return navigator.bluetooth.getAvailability()'), true);
  win.destroy();
}

async function poweredOffScenario() {
  control('AddDevice', `string:${JSON.stringify(kDevices[1])}`);
  const { win, page } = await openPage();
  const seen = [];
  // With the adapter off, no chooser is shown.
  win.webContents.on('select-bluetooth-device', (event, list) => seen.push(list));
  assert.strictEqual(await page('return navigator.bluetooth.getAvailability()'), true);
  assert.strictEqual(await page(`await navigator.bluetooth.requestDevice({ acceptAllDevices: true });
    return 'granted'`), kNoAdapter);
  assert.deepStrictEqual(seen, []);
  assert.strictEqual(fakeState().discoveryStarts, 0);
  // Powered on, in a page with no handler of the application's: nothing
  // is chosen.
  control('SetPowered', 'boolean:true');
  win.destroy();
  const again = await openPage();
  assert.strictEqual(await again.page(`await navigator.bluetooth.requestDevice({ acceptAllDevices: true });
    return 'granted'`), kCancelled);
  assert.strictEqual(fakeState().discoveryStarts, 1);
  await waitFor(() => !fakeState().discovering, 'discovery stopping');
  // The adapter going off ends a request the application keeps open.
  const kept = [];
  again.win.webContents.on('select-bluetooth-device', (event, list) => {
    event.preventDefault();
    kept.push(list);
  });
  const open = again.page(`await navigator.bluetooth.requestDevice({ acceptAllDevices: true });
    return 'granted'`);
  await waitFor(() => kept.some((list) => list.length === 1), 'the kept chooser');
  control('SetPowered', 'boolean:false');
  assert.strictEqual(await withTimeout(open, 'the request ending'), kNoAdapter);
  await waitFor(() => !fakeState().discovering, 'discovery stopping again');
  again.win.destroy();
}

async function noAdapterScenario() {
  const { win, page } = await openPage();
  assert.strictEqual(await page(`return [await navigator.bluetooth.getAvailability(),
    await navigator.bluetooth.requestDevice({ acceptAllDevices: true }).catch((e) => e.message)].join()`),
  'false,Bluetooth adapter not available.');
  win.destroy();
}

runWhenReady(async () => {
  const scenario = process.env.BLUETOOTH_SCENARIO;
  if (scenario === 'main') await mainScenario();
  else if (scenario === 'powered-off') await poweredOffScenario();
  else await noAdapterScenario();
});

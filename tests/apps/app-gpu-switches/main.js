'use strict';

// The app entries that change process-wide engine settings: each at its
// point of the lifecycle with its error text elsewhere; GPU information and
// feature status; the sandbox switch; accessibility; the host resolver's
// option checks. Runs of its own with other switches check what they do.
const assert = require('node:assert');
const { execFile } = require('node:child_process');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);

// Another run of this application with extra switches; resolves with the
// JSON it prints.
function runWith(roleName, switches) {
  return new Promise((resolve, reject) => {
    execFile(process.execPath, [`--user-data-dir=${app.getPath('userData')}-${roleName}`,
      ...switches, __dirname, `--role=${roleName}`], (error, stdout, stderr) => {
      if (error) reject(new Error(`${roleName}: ${error.message}\n${stderr}`));
      else resolve(JSON.parse(stdout.trim().split('\n').pop()));
    });
  });
}

if (role === 'sandbox') {
  // Every argument that is exactly "--no-sandbox" goes, once it is on.
  app.enableSandbox();
  console.log(JSON.stringify({
    noSandbox: app.commandLine.hasSwitch('no-sandbox'),
    similar: app.commandLine.hasSwitch('no-sandboxx'),
    enableSandbox: app.commandLine.hasSwitch('enable-sandbox'),
  }));
  app.exit(0);
} else if (role === 'no-gpu') {
  app.whenReady().then(async () => {
    let rejection = null;
    try {
      await app.getGPUInfo('basic');
    } catch (error) {
      rejection = error.message;
    }
    // No GPU process either.
    await new Promise((resolve) => setTimeout(resolve, 300));
    console.log(JSON.stringify({
      rejection,
      types: app.getAppMetrics().map((m) => m.type),
      status: app.getGPUFeatureStatus(),
    }));
    app.exit(0);
  });
} else {
  runTest().catch(failNow);
}

const beforeReady = (name) => `app.${name}() can only be called before app is ready`;

async function runTest() {
  check(() => {
    // Before ready these take effect later, once the GPU side exists.
    assert.strictEqual(app.disableHardwareAcceleration(), undefined);
    assert.strictEqual(app.disableDomainBlockingFor3DAPIs(), undefined);
    assert.throws(() => app.setAccessibilitySupportEnabled(true), {
      name: 'Error',
      message: 'app.setAccessibilitySupportEnabled() can only be called after app is ready',
    });
    assert.throws(() => app.configureHostResolver({}), {
      name: 'Error',
      message: 'configureHostResolver cannot be called before the app is ready',
    });
    assert.strictEqual(app.isAccessibilitySupportEnabled(), false);
    assert.strictEqual(app.accessibilitySupportEnabled, false);
  })();

  await app.whenReady();
  check(() => {
    for (const name of ['disableHardwareAcceleration',
      'disableDomainBlockingFor3DAPIs', 'enableSandbox']) {
      assert.throws(() => app[name](), { name: 'Error', message: beforeReady(name) });
    }
    // Without hardware acceleration what the GPU would do is done in
    // software.
    const status = app.getGPUFeatureStatus();
    assert.strictEqual(status.gpu_compositing, 'disabled_software');
    assert.strictEqual(status.webgl, 'unavailable_software');
    assert.strictEqual(status.vulkan, 'disabled_off');
    assert.ok(Object.values(status).every((s) => typeof s === 'string'));
  })();

  const basic = await app.getGPUInfo('basic');
  const complete = await app.getGPUInfo('complete');
  check(() => {
    assert.ok(Array.isArray(basic.gpuDevice) && basic.gpuDevice.length >= 1);
    for (const device of basic.gpuDevice) {
      assert.strictEqual(typeof device.vendorId, 'number');
      assert.strictEqual(typeof device.deviceId, 'number');
      assert.strictEqual(typeof device.active, 'boolean');
      // Strings that are empty are left out, not given as "".
      for (const key of ['vendorString', 'deviceString', 'driverVendor',
        'driverVersion']) {
        assert.ok(!(key in device) || device[key] !== '', key);
      }
    }
    assert.strictEqual(basic.auxAttributes.targetCpuBits, 64);
    assert.strictEqual(basic.auxAttributes.inProcessGpu, false);
    assert.strictEqual(typeof basic.auxAttributes.initializationTime, 'number');
    // "complete" is the same information.
    delete basic.auxAttributes.initializationTime;
    delete complete.auxAttributes.initializationTime;
    assert.deepStrictEqual(complete, basic);
  })();
  for (const bad of ['Basic', 'full', '']) {
    await assert.rejects(app.getGPUInfo(bad),
      { name: 'Error', message: "Invalid info type. Use 'basic' or 'complete'" });
  }
  check(() => assert.throws(() => app.getGPUInfo(1), TypeError))();

  // Accessibility support: the event carries what the getter says.
  const changes = [];
  app.on('accessibility-support-changed', (event, enabled) => changes.push(enabled));
  check(() => {
    app.setAccessibilitySupportEnabled(true);
    assert.strictEqual(app.isAccessibilitySupportEnabled(), true);
    app.accessibilitySupportEnabled = 0;
    assert.strictEqual(app.accessibilitySupportEnabled, false);
    assert.deepStrictEqual(changes, [true, false]);
  })();

  // The host resolver's options, each checked in turn.
  check(() => {
    const typeError = (options, message) =>
      assert.throws(() => app.configureHostResolver(options), { name: 'TypeError', message });
    const modes = 'secureDnsMode must be one of: off, automatic, secure';
    typeError({ secureDnsMode: 'Secure' }, modes);
    typeError({ secureDnsMode: 2 }, modes);
    typeError({ secureDnsServers: 'https://dns.example/dns-query' },
      'secureDnsServers must be an array of strings');
    typeError({ secureDnsServers: [1] }, 'secureDnsServers must be an array of strings');
    for (const template of ['not a template', 'http://dns.example/dns-query{?dns}',
      'https://dns.example/{?dns', 'https://{?dns}', 'https://x.example/{?}']) {
      typeError({ secureDnsServers: ['https://good.example/dns-query{?dns}', template] },
        `not a valid DoH template: ${template}`);
    }
    typeError({
      get enableBuiltInResolver() { throw new Error('no'); },
    }, 'enableBuiltInResolver must be a boolean');
    typeError({
      get enableAdditionalDnsQueryTypes() { throw new Error('no'); },
    }, 'enableAdditionalDnsQueryTypes must be a boolean');
    // Checked in order: the first bad key decides.
    typeError({ secureDnsMode: 'bad', secureDnsServers: 'bad' }, modes);
    assert.throws(() => app.configureHostResolver('secure'), TypeError);
    // Any value counts as a boolean; good templates pass.
    assert.strictEqual(app.configureHostResolver({
      enableBuiltInResolver: 'no',
      secureDnsMode: 'secure',
      secureDnsServers: ['https://dns.example/dns-query{?dns}', 'https://post.example/q'],
      enableAdditionalDnsQueryTypes: 0,
    }), undefined);
    assert.strictEqual(app.configureHostResolver({}), undefined);
  })();

  // Switches on runs of their own.
  const sandbox = await runWith('sandbox',
    ['--no-sandbox', '--no-sandbox', '--no-sandboxx']);
  check(() => assert.deepStrictEqual(sandbox,
    { noSandbox: false, similar: true, enableSandbox: true }))();

  const noGpu = await runWith('no-gpu', ['--disable-gpu', '--disable-software-rasterizer']);
  check(() => {
    assert.strictEqual(noGpu.rejection, 'GPU access not allowed. Reason: GPU access ' +
      'is disabled through commandline switch --disable-gpu and --disable-software-rasterizer.');
    assert.deepStrictEqual(noGpu.types, ['Browser']);
    assert.strictEqual(noGpu.status.gpu_compositing, 'disabled_off');
  })();
  app.quit();
}

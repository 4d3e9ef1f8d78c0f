'use strict';

// The printer list comes from the print service (CUPS, here a fake one on
// a local port): every printer with its names, state, default flag and
// options; a service that cannot be reached is an error, not "no printers".
const assert = require('node:assert');
const { app } = require('kestrune');
const { failNow } = require('../support/check');
const { startFakePrintService } = require('../support/fake-print-service');

const printing = process._linkedBinding('kestrune_browser_printing');

async function main() {
  const printers = [
    { name: 'office', info: 'Office laser', location: 'Room 5', makeAndModel: 'Generic PostScript',
      isDefault: true },
    { name: 'plain', state: 5 },
  ];
  const service = await startFakePrintService(printers);
  // Read by the print system's library the first time it is used.
  process.env.CUPS_SERVER = `127.0.0.1:${service.port}`;
  await app.whenReady();

  const [first, second] = await Promise.all(
    [printing.getPrinterListAsync(), printing.getPrinterListAsync()]);
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual(first, second);
  assert.deepStrictEqual(first.map((printer) => Object.keys(printer)),
    Array(2).fill(['name', 'displayName', 'description', 'status', 'isDefault', 'options']));
  const [office, plain] = first;
  assert.deepStrictEqual(
    [office.name, office.displayName, office.description, office.status, office.isDefault],
    ['office', 'Office laser', 'Generic PostScript', 3, true]);
  assert.strictEqual(office.options['printer-location'], 'Room 5');
  assert.strictEqual(office.options['printer-uri-supported'], 'ipp://localhost/printers/office');
  // Without a description the name is what users see.
  assert.deepStrictEqual(
    [plain.name, plain.displayName, plain.description, plain.status, plain.isDefault],
    ['plain', 'plain', '', 5, false]);
  assert.ok(!('printer-info' in plain.options));

  // A service without printers answers with none.
  printers.length = 0;
  assert.deepStrictEqual(await printing.getPrinterListAsync(), []);

  // No service at all: the list cannot be known.
  await service.close();
  await assert.rejects(printing.getPrinterListAsync(),
    { message: 'Failed to enumerate printers: the print service is not running' });
  app.exit(0);
}

main().catch(failNow);

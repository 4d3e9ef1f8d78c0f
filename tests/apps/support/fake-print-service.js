'use strict';

// A print service that answers the print system's client library the way
// a CUPS server would, over IPP on a local TCP port, with a fixed set of
// printers. Point the library at it with CUPS_SERVER=127.0.0.1:<port>.
const http = require('node:http');

const TAG = {
  operation: 0x01, printer: 0x04, end: 0x03,
  boolean: 0x22, enum: 0x23, text: 0x41, name: 0x42, uri: 0x45,
  charset: 0x47, language: 0x48,
};
const OP_GET_DEFAULT = 0x4001;

function attribute(tag, name, value) {
  let bytes;
  if (tag === TAG.enum) {
    bytes = Buffer.alloc(4);
    bytes.writeInt32BE(value);
  } else if (tag === TAG.boolean) {
    bytes = Buffer.from([value ? 1 : 0]);
  } else {
    bytes = Buffer.from(String(value), 'utf8');
  }
  const head = Buffer.alloc(3);
  head[0] = tag;
  head.writeUInt16BE(Buffer.byteLength(name), 1);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(bytes.length);
  return Buffer.concat([head, Buffer.from(name), length, bytes]);
}

// printers: [{ name, info, makeAndModel, location, state }]; the first one
// with `isDefault` is the service's default.
function printerGroup(printer) {
  const parts = [Buffer.from([TAG.printer]),
    attribute(TAG.name, 'printer-name', printer.name),
    attribute(TAG.uri, 'printer-uri-supported',
      `ipp://localhost/printers/${printer.name}`),
    attribute(TAG.uri, 'device-uri', 'file:///dev/null'),
    attribute(TAG.enum, 'printer-state', printer.state ?? 3),
    attribute(TAG.enum, 'printer-type', 0x800c),
    attribute(TAG.boolean, 'printer-is-accepting-jobs', true)];
  if (printer.info !== undefined) parts.push(attribute(TAG.text, 'printer-info', printer.info));
  if (printer.location !== undefined) {
    parts.push(attribute(TAG.text, 'printer-location', printer.location));
  }
  if (printer.makeAndModel !== undefined) {
    parts.push(attribute(TAG.text, 'printer-make-and-model', printer.makeAndModel));
  }
  return Buffer.concat(parts);
}

function response(request, printers) {
  const head = Buffer.alloc(8);
  head.writeUInt16BE(0x0200, 0);
  head.writeUInt16BE(0x0000, 2);
  request.copy(head, 4, 4, 8);
  const operation = request.readUInt16BE(2);
  const defaultPrinter = printers.find((printer) => printer.isDefault);
  const listed = operation === OP_GET_DEFAULT
    ? (defaultPrinter ? [defaultPrinter] : [])
    : printers;
  if (operation === OP_GET_DEFAULT && !defaultPrinter) {
    head.writeUInt16BE(0x0406, 2);  // client-error-not-found
  }
  return Buffer.concat([
    head,
    Buffer.from([TAG.operation]),
    attribute(TAG.charset, 'attributes-charset', 'utf-8'),
    attribute(TAG.language, 'attributes-natural-language', 'en'),
    ...listed.map(printerGroup),
    Buffer.from([TAG.end]),
  ]);
}

// Resolves with { port, requests, close() } once listening.
function startFakePrintService(printers) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      if (req.method !== 'POST' || body.length < 8) {
        res.writeHead(400);
        res.end();
        return;
      }
      requests.push(body.readUInt16BE(2));
      res.writeHead(200, { 'Content-Type': 'application/ipp' });
      res.end(response(body, printers));
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      port: server.address().port,
      requests,
      close: () => new Promise((done) => {
        server.close(done);
        // The library keeps its connection open for the next request.
        server.closeAllConnections();
      }),
    }));
  });
}

module.exports = { startFakePrintService };

'use strict';

// A print service that answers the print system's client library the way
// a CUPS server would, over IPP on a local TCP port, with a fixed set of
// printers. Point the library at it with CUPS_SERVER=127.0.0.1:<port>.
// It takes jobs too (Create-Job with Send-Document, or Print-Job): each
// lands in `jobs` with its printer, attributes and document bytes.
const http = require('node:http');

const TAG = {
  operation: 0x01, printer: 0x04, end: 0x03,
  job: 0x02, integer: 0x21,
  boolean: 0x22, resolution: 0x32, enum: 0x23, text: 0x41, name: 0x42, uri: 0x45,
  charset: 0x47, language: 0x48,
};
const OP_GET_DEFAULT = 0x4001;
const OP_PRINT_JOB = 0x0002;
const OP_CREATE_JOB = 0x0005;
const OP_SEND_DOCUMENT = 0x0006;
const OP_CANCEL_JOB = 0x0008;
const OP_GET_PRINTER_ATTRIBUTES = 0x000b;

// The attributes of a request (name -> values, integers read as numbers)
// and the document data after them.
function parseRequest(body) {
  const attributes = {};
  let at = 8;
  let last = null;
  while (at < body.length) {
    const tag = body[at++];
    if (tag === TAG.end) break;
    if (tag < 0x10) continue;  // the start of a group
    const nameLength = body.readUInt16BE(at);
    at += 2;
    const name = body.toString('utf8', at, at + nameLength);
    at += nameLength;
    const valueLength = body.readUInt16BE(at);
    at += 2;
    const bytes = body.subarray(at, at + valueLength);
    at += valueLength;
    let value;
    if ((tag === TAG.integer || tag === TAG.enum) && valueLength === 4) {
      value = bytes.readInt32BE(0);
    } else if (tag === TAG.boolean) {
      value = bytes[0] === 1;
    } else if (tag === TAG.resolution && valueLength === 9) {
      // Across, down and the unit (3: per inch, 4: per centimetre).
      value = `${bytes.readInt32BE(0)}x${bytes.readInt32BE(4)}${bytes[8] === 3 ? 'dpi' : 'dpcm'}`;
    } else {
      value = bytes.toString('utf8');
    }
    // An empty name adds a value to the attribute before it.
    const key = nameLength ? name : last;
    if (key === null) continue;
    (attributes[key] ??= []).push(value);
    last = key;
  }
  return { attributes, data: body.subarray(at) };
}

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

function integer(name, value) {
  const bytes = Buffer.alloc(4);
  bytes.writeInt32BE(value);
  const head = Buffer.alloc(3);
  head[0] = TAG.integer;
  head.writeUInt16BE(Buffer.byteLength(name), 1);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(4);
  return Buffer.concat([head, Buffer.from(name), length, bytes]);
}

function jobResponse(request, job, status = 0x0000) {
  const head = Buffer.alloc(8);
  head.writeUInt16BE(0x0200, 0);
  head.writeUInt16BE(status, 2);
  request.copy(head, 4, 4, 8);
  const parts = [head, Buffer.from([TAG.operation]),
    attribute(TAG.charset, 'attributes-charset', 'utf-8'),
    attribute(TAG.language, 'attributes-natural-language', 'en')];
  if (job) {
    parts.push(Buffer.from([TAG.job]), integer('job-id', job.id),
      attribute(TAG.uri, 'job-uri', `ipp://localhost/jobs/${job.id}`),
      attribute(TAG.enum, 'job-state', 3));
  }
  parts.push(Buffer.from([TAG.end]));
  return Buffer.concat(parts);
}

// The answer to a job operation, or null for the others.
function jobOperation(request, printers, jobs) {
  const operation = request.readUInt16BE(2);
  if (![OP_PRINT_JOB, OP_CREATE_JOB, OP_SEND_DOCUMENT, OP_CANCEL_JOB].includes(operation)) {
    return null;
  }
  const { attributes, data } = parseRequest(request);
  if (operation === OP_CANCEL_JOB) return jobResponse(request, null);
  if (operation === OP_SEND_DOCUMENT) {
    const job = jobs.find((j) => j.id === attributes['job-id']?.[0]);
    if (!job) return jobResponse(request, null, 0x0406);
    job.documents.push(Buffer.from(data));
    job.complete = attributes['last-document']?.[0] === true;
    return jobResponse(request, job);
  }
  const uri = attributes['printer-uri']?.[0] ?? '';
  const printer = printers.find((p) => uri.endsWith(`/printers/${p.name}`));
  if (!printer) return jobResponse(request, null, 0x0406);
  const job = { id: jobs.length + 1, printer: printer.name, attributes, documents: [],
    complete: false };
  jobs.push(job);
  if (operation === OP_PRINT_JOB) {
    job.documents.push(Buffer.from(data));
    job.complete = true;
  }
  return jobResponse(request, job);
}

function response(request, printers) {
  const head = Buffer.alloc(8);
  head.writeUInt16BE(0x0200, 0);
  head.writeUInt16BE(0x0000, 2);
  request.copy(head, 4, 4, 8);
  const operation = request.readUInt16BE(2);
  const defaultPrinter = printers.find((printer) => printer.isDefault);
  let listed = operation === OP_GET_DEFAULT
    ? (defaultPrinter ? [defaultPrinter] : [])
    : printers;
  // One printer's attributes: that printer only.
  if (operation === OP_GET_PRINTER_ATTRIBUTES) {
    const uri = parseRequest(request).attributes['printer-uri']?.[0] ?? '';
    listed = printers.filter((p) => uri.endsWith(`/printers/${p.name}`));
  }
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

// Resolves with { port, requests, jobs, close() } once listening.
function startFakePrintService(printers) {
  const requests = [];
  const jobs = [];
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
      res.end(jobOperation(body, printers, jobs) ?? response(body, printers));
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      port: server.address().port,
      requests,
      jobs,
      close: () => new Promise((done) => {
        server.close(done);
        // The library keeps its connection open for the next request.
        server.closeAllConnections();
      }),
    }));
  });
}

module.exports = { startFakePrintService };

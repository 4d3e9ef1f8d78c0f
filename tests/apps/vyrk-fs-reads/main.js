'use strict';

// Reading functions inside an archive that a packed tree of the same files
// must answer as the directory does: directory handles (fs.opendir and its
// sync and promise forms), read streams, bad arguments, encodings of names
// and paths, BigInt stats, paths with a trailing separator, and reads of an
// archive that was cut short after it was opened. Each table row runs
// against the plain directory and the archive packed from it, and both must
// agree.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app } = require('kestrune');
const { failNow } = require('../support/check');
const { scratchDirectory, pack } = require('../support/vyrk');

const work = scratchDirectory('vyrk-fs-reads-');

const tree = path.join(work, 'tree');
const files = {
  'a.txt': 'alpha',
  'b/c.txt': 'the quick brown fox jumps over the lazy dog',
  'b/d/e.txt': '',
  'big.bin': Buffer.alloc(200 * 1024, 'xyz'),
  'side/native.dat': 'kept beside the archive',
};
for (const [name, contents] of Object.entries(files)) {
  fs.mkdirSync(path.dirname(path.join(tree, name)), { recursive: true });
  fs.writeFileSync(path.join(tree, name), contents);
}
const archive = path.join(work, 'tree.vyrk');
pack(tree, archive, '--unpack', 'native.dat');

// What each reading gives, as plain data, so that the directory and the
// archive can be compared; failures give their code.
const collect = (promise) => promise.then((value) => value, (error) => `error ${error.code}`);

function readDir(dir) {
  const names = [];
  let entry;
  while ((entry = dir.readSync()) !== null) {
    names.push(`${entry.name}:${entry.isDirectory() ? 'dir' : entry.isFile() ? 'file' : '?'}`);
  }
  return names.sort().join(',');
}

function stream(p, options) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    fs.createReadStream(p, options)
      .on('data', (chunk) => chunks.push(Buffer.from(chunk)))
      .on('error', reject)
      .on('end', () => resolve(Buffer.concat(chunks).toString('latin1')));
  });
}

// What a call throws at once (error name and code), or that it returned.
function thrown(fn) {
  try {
    fn();
    return 'returned';
  } catch (error) {
    return `${error.name} ${error.code}`;
  }
}
const settled = (promise) => promise.then(() => 'resolved', (error) => `${error.name} ${error.code}`);
const abortedSignal = () => {
  const controller = new AbortController();
  controller.abort();
  return controller.signal;
};

const cases = [
  ['opendirSync of the root', (base) => {
    const dir = fs.opendirSync(base);
    const listing = readDir(dir);
    dir.closeSync();
    return `${dir.path === base} ${listing}`;
  }],
  ['opendirSync of a subdirectory', (base) => readDir(fs.opendirSync(path.join(base, 'b')))],
  ['opendir with a callback', (base) => new Promise((resolve, reject) => {
    fs.opendir(path.join(base, 'b'), (error, dir) => {
      if (error) return reject(error);
      dir.read((readError, entry) => (readError ? reject(readError) : resolve(entry.name)));
    });
  })],
  ['promises.opendir iterated', async (base) => {
    const names = [];
    for await (const entry of await fs.promises.opendir(path.join(base, 'b'))) {
      names.push(entry.name);
    }
    return names.sort().join(',');
  }],
  // Recursive handles list subdirectories as they are met, each entry
  // relative to the listed directory through its path.
  ['opendirSync recursive', (base) => {
    const dir = fs.opendirSync(base, { recursive: true });
    const names = [];
    let entry;
    while ((entry = dir.readSync()) !== null) {
      names.push(`${path.relative(base, path.join(entry.path, entry.name))}:${entry.isDirectory() ? 'dir' : 'file'}`);
    }
    dir.closeSync();
    return `${dir instanceof fs.Dir} ${names.sort().join(',')}`;
  }],
  ['promises.opendir recursive iterated', async (base) => {
    const names = [];
    for await (const entry of await fs.promises.opendir(path.join(base, 'b'), { recursive: true })) {
      names.push(path.relative(base, path.join(entry.path, entry.name)));
    }
    return names.sort().join(',');
  }],
  ['a closed directory handle', (base) => {
    const dir = fs.opendirSync(base);
    dir.closeSync();
    try {
      dir.readSync();
      return 'read after close';
    } catch (error) {
      return error.code;
    }
  }],
  ['opendir of a file', (base) => collect(fs.promises.opendir(path.join(base, 'a.txt')))],
  ['opendir of a missing entry', (base) => collect(fs.promises.opendir(path.join(base, 'none')))],
  ['opendirSync of a missing entry', (base) => {
    try {
      fs.opendirSync(path.join(base, 'none'));
      return 'opened';
    } catch (error) {
      return error.code;
    }
  }],
  ['readdirSync recursive', (base) => fs.readdirSync(base, { recursive: true }).join(',')],
  ['readdir recursive with file types', (base) => new Promise((resolve, reject) => {
    fs.readdir(base, { recursive: true, withFileTypes: true }, (error, entries) => {
      if (error) return reject(error);
      resolve(entries.map((entry) => [path.relative(base, entry.parentPath), entry.name,
        entry.path === entry.parentPath, entry.isDirectory()].join(':')).join(','));
    });
  })],
  ['a read stream', (base) => stream(path.join(base, 'b', 'c.txt'))],
  ['a read stream with a range and small chunks',
    (base) => stream(path.join(base, 'b', 'c.txt'), { start: 4, end: 18, highWaterMark: 3 })],
  ['a read stream from an offset to the end',
    (base) => stream(path.join(base, 'b', 'c.txt'), { start: 40 })],
  ['a read stream with an encoding', (base) => stream(path.join(base, 'a.txt'), 'utf8')],
  ['a read stream of an empty file', (base) => stream(path.join(base, 'b', 'd', 'e.txt'))],
  ['a read stream of a large file', async (base) => {
    const text = await stream(path.join(base, 'big.bin'), { highWaterMark: 7000 });
    return `${text.length} ${text === files['big.bin'].toString('latin1')}`;
  }],
  ['a read stream of an unpacked file', (base) => stream(path.join(base, 'side', 'native.dat'))],
  ['a read stream of a missing file', (base) => collect(stream(path.join(base, 'none.txt')))],
  // Bad arguments fail at once with Node's own errors, never as a missing
  // entry, a success, or an exception thrown later from a callback.
  ['bad arguments to the synchronous functions', (base) => [
    () => fs.readFileSync(path.join(base, 'a.txt'), 'no-such-encoding'),
    () => fs.readFileSync(path.join(base, 'b', 'd', 'e.txt'), { encoding: 'no-such-encoding' }),
    () => fs.readFileSync(`${path.join(base, 'a.txt')}\0x`),
    () => fs.readFileSync(Buffer.from(`${path.join(base, 'a.txt')}\0`)),
    () => fs.statSync(`${path.join(base, 'a.txt')}\0`, { throwIfNoEntry: false }),
    () => fs.accessSync(path.join(base, 'a.txt'), 99),
    () => fs.accessSync(path.join(base, 'a.txt'), 'r'),
    () => fs.readdirSync(path.join(base, 'b'), 'no-such-encoding'),
    () => fs.realpathSync(path.join(base, 'a.txt'), 'no-such-encoding'),
  ].map(thrown).join(',')],
  ['callback functions called without a callback', (base) => [
    () => fs.readFile(path.join(base, 'a.txt'), 'utf8'),
    () => fs.stat(path.join(base, 'a.txt')),
    () => fs.lstat(path.join(base, 'a.txt'), {}),
    () => fs.readdir(path.join(base, 'b')),
    () => fs.realpath(path.join(base, 'a.txt')),
    () => fs.realpath.native(path.join(base, 'a.txt')),
    () => fs.access(path.join(base, 'a.txt'), fs.constants.R_OK),
    () => fs.exists(path.join(base, 'a.txt')),
    () => fs.opendir(path.join(base, 'b')),
  ].map(thrown).join(',')],
  ['bad arguments to the promise and callback forms', async (base) => (await Promise.all([
    settled(fs.promises.readFile(path.join(base, 'a.txt'), 'no-such-encoding')),
    settled(fs.promises.readFile(path.join(base, 'a.txt'), { signal: abortedSignal() })),
    settled(new Promise((resolve, reject) => {
      fs.readFile(path.join(base, 'big.bin'), { signal: abortedSignal() },
        (error) => (error ? reject(error) : resolve()));
    })),
    settled(fs.promises.stat(`${path.join(base, 'a.txt')}\0`)),
    settled(fs.promises.access(path.join(base, 'a.txt'), 'r')),
    settled(fs.promises.readdir(path.join(base, 'b'), { encoding: 'no-such-encoding' })),
  ])).join(',')],
  ['names and real paths in the encoding asked for', async (base) => {
    const dir = path.join(base, 'b');
    const file = path.join(base, 'a.txt');
    const real = fs.realpathSync(base);
    const relative = (value) => (Buffer.isBuffer(value) ?
      path.relative(real, value.toString()) : `not a buffer: ${value}`);
    const names = (list) => list.map((name) => (Buffer.isBuffer(name) ? name.toString() : `not a buffer: ${name}`)).join(' ');
    return [
      names(fs.readdirSync(dir, 'buffer')),
      fs.readdirSync(dir, 'hex').join(' '),
      names(fs.readdirSync(dir, { withFileTypes: true, encoding: 'buffer' }).map((entry) => entry.name)),
      names(await fs.promises.readdir(dir, { encoding: 'buffer' })),
      relative(fs.realpathSync(file, 'buffer')),
      relative(fs.realpathSync.native(file, { encoding: 'buffer' })),
      relative(Buffer.from(fs.realpathSync(file, 'hex'), 'hex')),
      relative(await fs.promises.realpath(file, 'buffer')),
      relative(await new Promise((resolve, reject) => {
        fs.realpath(file, 'buffer', (error, value) => (error ? reject(error) : resolve(value)));
      })),
    ].join(',');
  }],
  ['stats as BigInts', async (base) => {
    const file = path.join(base, 'a.txt');
    const forms = [
      fs.statSync(file, { bigint: true }),
      fs.lstatSync(file, { bigint: true }),
      await fs.promises.stat(file, { bigint: true }),
      await new Promise((resolve, reject) => {
        fs.lstat(file, { bigint: true }, (error, stats) => (error ? reject(error) : resolve(stats)));
      }),
    ];
    return forms.map((stats) => `${typeof stats.size} ${typeof stats.mtimeNs} ${stats.size} ${stats.isFile()}`).join(',');
  }],
  // A trailing separator names a directory: files behind one are not there.
  ['paths with a trailing separator', (base) => {
    const file = `${path.join(base, 'a.txt')}/`;
    const dir = `${path.join(base, 'b')}/`;
    const threw = (fn) => thrown(fn) !== 'returned';
    return [
      threw(() => fs.readFileSync(file)), threw(() => fs.statSync(file)),
      threw(() => fs.openSync(file)), fs.existsSync(file),
      fs.statSync(dir).isDirectory(), fs.readdirSync(dir).join(' '), fs.existsSync(dir),
      path.relative(fs.realpathSync(base), fs.realpathSync(dir)),
    ].join(',');
  }],
];

// An archive cut short after it was opened: reads of the entry whose bytes
// are gone fail in every form, rather than handing out zero bytes.
async function checkTruncatedArchive() {
  const cut = path.join(work, 'cut.vyrk');
  fs.copyFileSync(archive, cut);
  const entry = path.join(cut, 'big.bin');
  assert.strictEqual(fs.readFileSync(path.join(cut, 'a.txt'), 'utf8'), 'alpha');
  fs.truncateSync(cut, fs.statSync(archive).size - 1000);
  const forms = [
    ['readFileSync', async () => fs.readFileSync(entry)],
    ['readFile', () => new Promise((resolve, reject) => {
      fs.readFile(entry, (error, data) => (error ? reject(error) : resolve(data)));
    })],
    ['promises.readFile', () => fs.promises.readFile(entry)],
    ['createReadStream', () => stream(entry)],
  ];
  for (const [name, read] of forms) {
    const result = await read().then(
      (data) => `read ${data.length} bytes`, (error) => error.code);
    assert.strictEqual(result, 'ENOENT', `${name} of a truncated entry`);
  }
}

// Relative archive paths name another archive after process.chdir().
function checkRelativePathsAfterChdir() {
  const one = path.join(work, 'one');
  const two = path.join(work, 'two');
  for (const [dir, text] of [[one, 'first'], [two, 'second']]) {
    fs.mkdirSync(path.join(dir, 'src'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'src', 'which.txt'), text);
    pack(path.join(dir, 'src'), path.join(dir, 'rel.vyrk'));
  }
  const before = process.cwd();
  try {
    const reads = [one, two, one].map((dir) => {
      process.chdir(dir);
      return fs.readFileSync('rel.vyrk/which.txt', 'utf8');
    });
    assert.deepStrictEqual(reads, ['first', 'second', 'first']);
  } finally {
    process.chdir(before);
  }
}

(async () => {
  for (const [name, run] of cases) {
    const fromDir = await run(tree);
    const fromArchive = await run(archive);
    assert.deepStrictEqual(fromArchive, fromDir, `${name}: archive vs directory`);
  }
  // The comparison alone would pass if both sides failed alike.
  const row = (wanted) => cases.find(([name]) => name === wanted)[1];
  assert.strictEqual(await row('opendirSync of the root')(archive),
    'true a.txt:file,b:dir,big.bin:file,side:dir');
  assert.strictEqual(await row('readdirSync recursive')(archive),
    'a.txt,b,big.bin,side,b/c.txt,b/d,side/native.dat,b/d/e.txt');
  assert.strictEqual(await row('a read stream with a range and small chunks')(archive),
    'quick brown fox');
  assert.strictEqual(await row('callback functions called without a callback')(archive),
    Array(9).fill('TypeError ERR_INVALID_ARG_TYPE').join(','));
  assert.strictEqual(await row('bad arguments to the promise and callback forms')(archive), [
    'TypeError ERR_INVALID_ARG_VALUE', 'AbortError ABORT_ERR', 'AbortError ABORT_ERR',
    'TypeError ERR_INVALID_ARG_VALUE', 'TypeError ERR_INVALID_ARG_TYPE', 'TypeError ERR_INVALID_ARG_VALUE',
  ].join(','));
  assert.strictEqual(await row('stats as BigInts')(archive), Array(4).fill('bigint bigint 5 true').join(','));
  assert.strictEqual(await row('paths with a trailing separator')(archive),
    'true,true,true,false,true,c.txt d,true,b');
  assert.strictEqual(await collect(fs.promises.opendir(path.join(archive, 'none'))), 'error ENOENT');
  await assert.rejects(fs.promises.opendir(path.join(archive, 'a.txt')),
    { code: 'ENOTDIR', message: 'ENOTDIR, not a directory' });
  await assert.rejects(fs.promises.opendir(path.join(archive, 'none')),
    { message: `ENOENT, none not found in ${archive}` });
  // The archive itself is a real file: it can be written, copied and opened.
  fs.writeFileSync(path.join(work, 'damaged.vyrk'), 'not an archive');
  const copy = path.join(work, 'copy.vyrk');
  fs.copyFileSync(archive, copy);
  await fs.promises.copyFile(archive, path.join(work, 'copy2.vyrk'));
  assert.strictEqual(fs.readFileSync(path.join(copy, 'b', 'c.txt'), 'utf8'), files['b/c.txt']);
  fs.closeSync(fs.openSync(archive, 'r'));
  assert.throws(() => fs.opendirSync(path.join(work, 'damaged.vyrk', 'x')),
    { message: `Invalid package ${path.join(work, 'damaged.vyrk')}` });

  await checkTruncatedArchive();
  checkRelativePathsAfterChdir();
})().then(() => app.exit(0), failNow);

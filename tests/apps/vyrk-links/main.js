'use strict';

// Symbolic links inside an archive answer as they do on disk. A tree laid
// out as pnpm installs it (packages reached through links, their
// dependencies through more links), with an npm workspace package, loads
// from its archive as from the directory, by require and by import; the
// calls a glob library's walk makes (readdir with file types, stat, lstat,
// realpath, readlink) give the same answers. Each table row runs against
// the directory and the archive packed from it, and both must agree. Then
// an archive written by hand with names that are not one path component
// and links that lead out of the archive: no listing shows those entries
// and no lookup finds them.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app } = require('kestrune');
const { failNow } = require('../support/check');
const { scratchDirectory, pack } = require('../support/vyrk');

const work = scratchDirectory('vyrk-links-');
const tree = path.join(work, 'tree');
const archive = path.join(work, 'tree.vyrk');

const pnpm = 'node_modules/.pnpm';
const alphaDir = `${pnpm}/alpha@1.0.0/node_modules/alpha`;
const betaDir = `${pnpm}/beta@2.0.0/node_modules/beta`;
const gammaDir = `${pnpm}/gamma@3.0.0/node_modules/gamma`;

const files = {
  'package.json': '{"name": "links-app"}',
  [`${alphaDir}/package.json`]: '{"name": "alpha", "main": "lib/main.js"}',
  [`${alphaDir}/lib/main.js`]: `
    module.exports = {
      beta: require('beta'),
      util: require('./util'),
      file: __filename,
      importBeta: () => import('beta'),
    };`,
  [`${alphaDir}/lib/util.js`]: 'module.exports = "util of alpha";',
  [`${betaDir}/package.json`]: JSON.stringify({
    name: 'beta',
    exports: { '.': { import: './esm.mjs', require: './cjs.js' } },
  }),
  [`${betaDir}/cjs.js`]: 'module.exports = { kind: "beta-require", file: __filename, gamma: require("gamma") };',
  [`${betaDir}/esm.mjs`]: 'import gamma from "gamma";\nexport default `beta-import ${gamma.kind}`;\n',
  [`${gammaDir}/package.json`]: '{"name": "gamma", "version": "3.0.0"}',
  [`${gammaDir}/index.js`]: 'module.exports = { kind: "gamma", file: __filename };',
  'packages/ws-one/package.json': '{"name": "ws-one", "main": "src/index.js"}',
  'packages/ws-one/src/index.js': 'module.exports = `ws-one with ${require("alpha").util}`;',
  'main.mjs': 'import alpha from "alpha";\nimport wsOne from "ws-one";\nexport default `${alpha.util}, ${wsOne}`;\n',
  // Loaded from the directory and from the archive; paths are reported
  // relative to the tree's real root.
  'probe.js': `
    const fs = require('fs');
    const path = require('path');
    const root = path.dirname(fs.realpathSync(__filename));
    const rel = (file) => path.relative(root, file);
    const code = (load) => { try { load(); return 'loaded'; } catch (error) { return error.code; } };
    module.exports = async () => {
      const alpha = require('alpha');
      return {
        alpha: [rel(alpha.file), alpha.util, alpha.beta.kind, rel(alpha.beta.file),
          rel(alpha.beta.gamma.file)],
        resolved: ['alpha', 'alpha/lib/util', 'alpha/package.json', 'ws-one']
          .map((id) => rel(require.resolve(id))),
        // One module, however it is reached.
        sameModule: alpha === require('./${alphaDir}/lib/main.js') &&
          alpha === require('./node_modules/alpha/lib/main'),
        workspace: require('ws-one'),
        imported: [(await alpha.importBeta()).default, (await import('./main.mjs')).default],
        // As pnpm means it: a dependency of a dependency is not the
        // application's.
        notADependency: code(() => require('beta')),
      };
    };`,
  'links/real/one.js': 'one',
  'links/real/sub/two.txt': 'two',
};
const links = {
  'node_modules/alpha': '.pnpm/alpha@1.0.0/node_modules/alpha',
  'node_modules/ws-one': '../packages/ws-one',
  [`${pnpm}/alpha@1.0.0/node_modules/beta`]: '../../beta@2.0.0/node_modules/beta',
  [`${pnpm}/beta@2.0.0/node_modules/gamma`]: '../../gamma@3.0.0/node_modules/gamma',
  'links/dirlink': 'real',
  'links/filelink': 'real/one.js',
  'links/chain': 'dirlink',
  'links/up': '..',
  'links/dangling': 'nowhere',
};
for (const [name, contents] of Object.entries(files)) {
  fs.mkdirSync(path.dirname(path.join(tree, name)), { recursive: true });
  fs.writeFileSync(path.join(tree, name), contents);
}
for (const [name, target] of Object.entries(links)) {
  fs.symlinkSync(target, path.join(tree, name));
}
pack(tree, archive);

// What a call gives as plain data, or the code it fails with.
function outcome(fn) {
  try {
    return fn();
  } catch (error) {
    return `error ${error.code}`;
  }
}
const settle = (promise) => promise.then((value) => value, (error) => `error ${error.code}`);
const callback = (fn) => new Promise((resolve) => {
  fn((error, value) => resolve(error ? `error ${error.code}` : value));
});

function kindOf(stats) {
  if (typeof stats === 'string' || stats === null) return String(stats);
  if (stats.isSymbolicLink()) return 'link';
  if (stats.isDirectory()) return 'dir';
  // Directory entries have no size.
  if (stats.isFile()) return stats.size === undefined ? 'file' : `file ${stats.size}`;
  return '?';
}

// A glob library's walk: entries with their types, a stat of each link to
// tell what it leads to (one that leads nowhere is skipped), descent into
// directories also through links, and real paths to stop at a directory met
// before.
function walk(base) {
  const root = fs.realpathSync(base);
  const seen = new Set();
  const lines = [];
  const visit = (dir, rel) => {
    const real = fs.realpathSync(dir);
    if (seen.has(real)) {
      lines.push(`${rel}: seen as ${path.relative(root, real) || '.'}`);
      return;
    }
    seen.add(real);
    const entries = fs.readdirSync(dir, { withFileTypes: true })
      .sort((a, b) => (a.name < b.name ? -1 : 1));
    for (const entry of entries) {
      const entryPath = path.join(dir, entry.name);
      const entryRel = rel ? `${rel}/${entry.name}` : entry.name;
      let kind = kindOf(entry.isFile() ? fs.statSync(entryPath) : entry);
      let descend = entry.isDirectory();
      if (entry.isSymbolicLink()) {
        const stats = outcome(() => fs.statSync(entryPath));
        kind += ` to ${kindOf(stats)}`;
        if (typeof stats !== 'string') {
          kind += ` at ${path.relative(root, fs.realpathSync(entryPath)) || '.'}`;
          descend = stats.isDirectory();
        }
      }
      lines.push(`${entryRel}: ${kind}`);
      if (descend) visit(entryPath, entryRel);
    }
  };
  visit(base, '');
  return lines;
}

const linkPaths = ['links/dirlink', 'links/filelink', 'links/chain', 'links/up',
  'links/dangling', 'links/real', 'links/dirlink/', 'links/chain/sub', 'node_modules/alpha'];
const realPaths = ['links/dirlink/one.js', 'links/chain/sub/two.txt', 'links/up/links/filelink',
  'links/chain', 'node_modules/alpha/lib/main.js', 'links/up', 'links/dangling', 'links/none'];
const readlinkPaths = ['links/dirlink', 'links/chain', 'links/up', 'links/filelink',
  'links/dangling', 'node_modules/alpha', 'node_modules/ws-one',
  `${pnpm}/alpha@1.0.0/node_modules/beta`, 'links/chain/one.js', 'links/real',
  'links/dirlink/', 'links/none'];

const cases = [
  ['packages through links', (base) => require(path.join(base, 'probe.js'))()],
  ['a walk with file types, stat and realpath', (base) => walk(base)],
  ['stat and lstat of links', (base) => Promise.all(linkPaths.map(async (name) => {
    const p = path.join(base, name);
    return [
      name,
      kindOf(outcome(() => fs.statSync(p))),
      kindOf(outcome(() => fs.lstatSync(p))),
      kindOf(await settle(fs.promises.stat(p))),
      kindOf(await settle(fs.promises.lstat(p))),
      kindOf(await callback((done) => fs.stat(p, done))),
      kindOf(await callback((done) => fs.lstat(p, done))),
      kindOf(fs.statSync(p, { throwIfNoEntry: false }) || null),
    ].join(' | ');
  }))],
  ['real paths', (base) => {
    const root = fs.realpathSync(base);
    const rel = (value) => (typeof value === 'string' && !value.startsWith('error') ?
      path.relative(root, value) : value);
    return Promise.all(realPaths.map(async (name) => {
      const p = path.join(base, name);
      return [
        name,
        rel(outcome(() => fs.realpathSync(p))),
        rel(outcome(() => fs.realpathSync.native(p))),
        rel(await callback((done) => fs.realpath(p, done))),
        rel(await callback((done) => fs.realpath.native(p, done))),
        rel(await settle(fs.promises.realpath(p))),
      ].join(' | ');
    }));
  }],
  ['link targets', (base) => Promise.all(readlinkPaths.map(async (name) => {
    const p = path.join(base, name);
    const asText = (value) => (Buffer.isBuffer(value) ? `buffer ${value}` : value);
    return [
      name,
      outcome(() => fs.readlinkSync(p)),
      asText(outcome(() => fs.readlinkSync(p, 'buffer'))),
      await callback((done) => fs.readlink(p, done)),
      await callback((done) => fs.readlink(p, { encoding: 'hex' }, done)),
      await settle(fs.promises.readlink(p)),
    ].join(' | ');
  }))],
  ['existence through links', (base) => Promise.all(
    ['links/dirlink', 'links/chain/one.js', 'links/dangling', 'links/up/links'].map(async (name) => {
      const p = path.join(base, name);
      return [name, fs.existsSync(p), await new Promise((resolve) => fs.exists(p, resolve))].join(' ');
    }))],
  ['access through links', (base) => ['links/chain/one.js', 'links/filelink', 'links/dangling']
    .map((name) => outcome(() => fs.accessSync(path.join(base, name), fs.constants.R_OK) || 'accessible'))],
  ['reads through links', async (base) => [
    fs.readFileSync(path.join(base, 'links/chain/one.js'), 'utf8'),
    fs.readFileSync(path.join(base, 'links/up/links/filelink'), 'utf8'),
    await fs.promises.readFile(path.join(base, 'links/dirlink/sub/two.txt'), 'utf8'),
    outcome(() => fs.readFileSync(path.join(base, 'links/dangling'))),
  ]],
  ['listings through links', (base) => [
    fs.readdirSync(path.join(base, 'links/chain')).sort().join(','),
    fs.readdirSync(path.join(base, 'node_modules'), { recursive: true }).sort().join(','),
    fs.readdirSync(path.join(base, 'node_modules'), { recursive: true, withFileTypes: true })
      .map((entry) => `${path.relative(base, path.join(entry.path, entry.name))}:${kindOf(entry)}`)
      .sort().join(','),
    outcome(() => fs.readdirSync(path.join(base, 'links/dangling'))),
    outcome(() => {
      const dir = fs.opendirSync(path.join(base, 'links/dirlink'));
      const names = [];
      let entry;
      while ((entry = dir.readSync()) !== null) names.push(`${entry.name}:${kindOf(entry)}`);
      dir.closeSync();
      return names.sort().join(',');
    }),
    outcome(() => fs.opendirSync(path.join(base, 'links/dangling'))),
  ]],
];

// An archive in the format the reader takes, written by hand, so that its
// header can hold what no packer writes.
function writeArchive(file, root, data) {
  const json = Buffer.from(JSON.stringify(root));
  const padding = (4 - (json.length % 4)) % 4;
  const head = Buffer.alloc(16 + json.length + padding);
  head.writeUInt32LE(4, 0);
  head.writeUInt32LE(8 + json.length + padding, 4);
  head.writeUInt32LE(4 + json.length + padding, 8);
  head.writeInt32LE(json.length, 12);
  json.copy(head, 16);
  fs.writeFileSync(file, Buffer.concat([head, Buffer.from(data)]));
}

// Names that are not one path component and links that leave the archive
// are no entries. Files with the names they reach for lie beside the
// archive, so that a listing or real path that leaked would find them.
function checkHostileArchive() {
  const hostile = path.join(work, 'box', 'hostile.vyrk');
  fs.mkdirSync(path.join(work, 'box', 'outside'), { recursive: true });
  fs.writeFileSync(path.join(work, 'escape.txt'), 'escaped');
  fs.writeFileSync(path.join(work, 'box', 'outside', 'x'), 'outside');
  const file = { size: 2, offset: '0' };
  const bad = {
    '..': file, '.': { files: {} }, '': file, 'a/b': file, '../../escape.txt': file,
    'cut\0.txt': file, 'number': 7,
    'out': { link: '../outside/x' },
    'out-deep': { link: 'h/../../outside/x' },
    'not-text': { link: 5 },
  };
  writeArchive(hostile, {
    files: {
      ok: file,
      h: { files: { ok: file, ...bad, 'via-out': { link: 'h/out' } } },
    },
  }, 'ok');

  const h = path.join(hostile, 'h');
  // A link into an entry that is none is an ordinary dangling link.
  assert.deepStrictEqual(fs.readdirSync(h), ['ok', 'via-out']);
  assert.deepStrictEqual(fs.readdirSync(h, { withFileTypes: true }).map((entry) => entry.name),
    ['ok', 'via-out']);
  assert.deepStrictEqual(fs.readdirSync(hostile, { recursive: true }), ['h', 'ok', 'h/ok', 'h/via-out']);
  const dir = fs.opendirSync(h);
  const listed = [];
  let entry;
  while ((entry = dir.readSync()) !== null) listed.push(entry.name);
  dir.closeSync();
  assert.deepStrictEqual(listed.sort(), ['ok', 'via-out']);

  for (const name of ['out', 'out-deep', 'not-text', 'number', 'via-out', 'cut']) {
    const p = path.join(h, name);
    assert.strictEqual(outcome(() => fs.statSync(p)), 'error ENOENT', `stat ${name}`);
    assert.strictEqual(outcome(() => fs.realpathSync(p)), 'error ENOENT', `realpath ${name}`);
    assert.strictEqual(outcome(() => fs.readFileSync(p, 'utf8')), 'error ENOENT', `read ${name}`);
    assert.strictEqual(fs.existsSync(p), false, `exists ${name}`);
    if (name !== 'via-out') {
      assert.strictEqual(outcome(() => fs.lstatSync(p)), 'error ENOENT', `lstat ${name}`);
      assert.strictEqual(outcome(() => fs.readlinkSync(p)), 'error ENOENT', `readlink ${name}`);
    }
  }
  assert.strictEqual(kindOf(fs.lstatSync(path.join(h, 'via-out'))), 'link');
  assert.strictEqual(fs.readlinkSync(path.join(h, 'via-out')), 'out');
  assert.strictEqual(fs.readFileSync(path.join(h, 'ok'), 'utf8'), 'ok');
}

// A loop of links leads nowhere: stat finds nothing, lstat the link.
function checkLoops() {
  const src = path.join(work, 'loops');
  fs.mkdirSync(src);
  fs.symlinkSync('b', path.join(src, 'a'));
  fs.symlinkSync('a', path.join(src, 'b'));
  fs.symlinkSync('.', path.join(src, 'self-dir'));
  const loops = path.join(work, 'loops.vyrk');
  pack(src, loops);
  assert.strictEqual(outcome(() => fs.statSync(path.join(loops, 'a'))), 'error ENOENT');
  assert.strictEqual(outcome(() => fs.realpathSync(path.join(loops, 'b'))), 'error ENOENT');
  assert.strictEqual(kindOf(fs.lstatSync(path.join(loops, 'a'))), 'link');
  assert.strictEqual(fs.readlinkSync(path.join(loops, 'a')), 'b');
  // Every hop counts: a path that turns through a link to its own
  // directory too often ends as missing, as the system ends it.
  const deep = path.join(loops, ...Array(10).fill('self-dir'), 'a');
  assert.strictEqual(kindOf(fs.lstatSync(deep)), 'link');
  assert.strictEqual(outcome(() => fs.lstatSync(path.join(loops, ...Array(50).fill('self-dir')))),
    'error ENOENT');
}

(async () => {
  for (const [name, run] of cases) {
    const fromDir = await run(tree);
    const fromArchive = await run(archive);
    assert.deepStrictEqual(fromArchive, fromDir, `${name}: archive vs directory`);
  }
  // The comparison alone would pass if both sides failed alike.
  const row = (wanted) => cases.find(([name]) => name === wanted)[1](archive);
  assert.deepStrictEqual(await row('packages through links'), {
    alpha: [`${alphaDir}/lib/main.js`, 'util of alpha', 'beta-require', `${betaDir}/cjs.js`,
      `${gammaDir}/index.js`],
    resolved: [`${alphaDir}/lib/main.js`, `${alphaDir}/lib/util.js`, `${alphaDir}/package.json`,
      'packages/ws-one/src/index.js'],
    sameModule: true,
    workspace: 'ws-one with util of alpha',
    imported: ['beta-import gamma', 'util of alpha, ws-one with util of alpha'],
    notADependency: 'MODULE_NOT_FOUND',
  });
  const walked = await row('a walk with file types, stat and realpath');
  for (const line of ['links/chain: link to dir at links/real', 'links/chain/sub/two.txt: file 3',
    'links/real: seen as links/real', 'links/dangling: link to error ENOENT', 'links/up: seen as .',
    `${alphaDir}/lib/main.js: file ${files[`${alphaDir}/lib/main.js`].length}`,
    `node_modules/alpha: seen as ${alphaDir}`, 'packages/ws-one: seen as packages/ws-one']) {
    assert.ok(walked.includes(line), `walk lacks "${line}":\n${walked.join('\n')}`);
  }
  assert.deepStrictEqual((await row('stat and lstat of links')).slice(0, 2), [
    'links/dirlink | dir | link | dir | link | dir | link | dir',
    'links/filelink | file 3 | link | file 3 | link | file 3 | link | file 3',
  ]);
  assert.strictEqual((await row('stat and lstat of links'))[4],
    'links/dangling | error ENOENT | link | error ENOENT | link | error ENOENT | link | null');
  assert.strictEqual((await row('real paths'))[2],
    'links/up/links/filelink | links/real/one.js | links/real/one.js | links/real/one.js | ' +
    'links/real/one.js | links/real/one.js');
  assert.deepStrictEqual((await row('link targets')).map((line) => line.split(' | ')[1]), [
    'real', 'dirlink', '..', 'real/one.js', 'nowhere', '.pnpm/alpha@1.0.0/node_modules/alpha',
    '../packages/ws-one', '../../beta@2.0.0/node_modules/beta', 'error EINVAL', 'error EINVAL',
    'error EINVAL', 'error ENOENT',
  ]);
  checkHostileArchive();
  checkLoops();
})().then(() => app.exit(0), failNow);

# Packs a small tree with tools/vyrk-pack, checks the bytes of the archive
# with node, then has the C++ reader compare the archive with the tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(dirname "$KESTRUNE_EXE")"
pack="$root/tools/vyrk-pack"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_pack: $*" >&2; exit 1; }

src="$tmp/src"
mkdir -p "$src/lib/deep" "$src/native" "$src/assets/sub" "$src/empty-dir"
printf 'console.log("main")\n' >"$src/main.js"
: >"$src/empty.txt"
printf '#!/bin/sh\necho ran\n' >"$src/run.sh"
chmod 755 "$src/run.sh"
printf 'module.exports = 1\n' >"$src/lib/a.js"
printf '{"deep": true}' >"$src/lib/deep/b.json"
printf 'name with space' >"$src/lib/with space.txt"
printf '\xc3\xa9t\xc3\xa9' >"$src/lib/$(printf '\xc3\xa9').txt"
head -c 5000 /dev/urandom >"$src/native/addon.node"
chmod 755 "$src/native/addon.node"
printf 'png' >"$src/assets/img.png"
printf 'x' >"$src/assets/sub/x.txt"
ln -s main.js "$src/link-main"
ln -s lib "$src/link-lib"
ln -s ../main.js "$src/lib/up-main"
ln -s native/addon.node "$src/link-addon"

out="$tmp/out/app.vyrk"
mkdir -p "$tmp/out"
# A stale side directory from an earlier run must not survive.
mkdir -p "$out.unpacked/stale"
"$pack" "$src" "$out" --unpack '*.node' --unpack-dir assets

[ ! -e "$out.unpacked/stale" ] || fail "stale side directory kept"
[ -x "$out.unpacked/native/addon.node" ] || fail "unpacked executable lost its mode"
cmp -s "$src/native/addon.node" "$out.unpacked/native/addon.node" || fail "unpacked bytes differ"
[ "$(readlink -f "$out.unpacked/link-addon")" = "$(readlink -f "$out.unpacked/native/addon.node")" ] ||
  fail "link to an unpacked file not recreated beside it"

node - "$out" "$src" <<'EOF'
'use strict';
const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const [archive, src] = process.argv.slice(2);
const bytes = fs.readFileSync(archive);
assert.strictEqual(bytes.readUInt32LE(0), 4, 'size record payload');
const n = bytes.readUInt32LE(4);
assert.strictEqual(bytes.readUInt32LE(8), n - 4, 'header record payload');
const length = bytes.readInt32LE(12);
assert.ok(16 + length <= 8 + n && (8 + n) - (16 + length) < 4, 'padding');
assert.ok(bytes.subarray(16 + length, 8 + n).every((b) => b === 0), 'zero padding');
const header = JSON.parse(bytes.toString('utf8', 16, 16 + length));
const base = 8 + n;

let packedBytes = 0;
const seen = new Set();
function visit(node, rel) {
  if ('files' in node) {
    const disk = fs.readdirSync(path.join(src, rel)).sort();
    assert.deepStrictEqual(Object.keys(node.files).sort(), disk, `listing of "${rel}"`);
    for (const [name, child] of Object.entries(node.files))
      visit(child, rel ? `${rel}/${name}` : name);
    return;
  }
  if ('link' in node) {
    // One hop, as written: every link here leads to a file of the tree.
    const written = path.resolve(path.dirname(path.join(src, rel)),
                                 fs.readlinkSync(path.join(src, rel)));
    assert.strictEqual(node.link, path.relative(src, written), rel);
    return;
  }
  const contents = fs.readFileSync(path.join(src, rel));
  assert.strictEqual(node.size, contents.length, `size of ${rel}`);
  assert.strictEqual(node.integrity.algorithm, 'SHA256');
  assert.strictEqual(node.integrity.hash,
                     crypto.createHash('sha256').update(contents).digest('hex'));
  if (node.unpacked) {
    assert.ok(!('offset' in node), `unpacked ${rel} has an offset`);
    return;
  }
  assert.strictEqual(typeof node.offset, 'string', `offset of ${rel}`);
  assert.match(node.offset, /^(0|[1-9][0-9]*)$/);
  const offset = Number(node.offset);
  if (node.size > 0) {
    assert.ok(!seen.has(offset), `overlap at ${rel}`);
    seen.add(offset);
  }
  assert.ok(bytes.subarray(base + offset, base + offset + node.size).equals(contents),
            `bytes of ${rel}`);
  const executable = (fs.statSync(path.join(src, rel)).mode & 0o100) !== 0;
  assert.strictEqual(node.executable === true, executable, `executable bit of ${rel}`);
  packedBytes += node.size;
}
visit(header, '');
assert.strictEqual(bytes.length, base + packedBytes, 'archive length');
EOF

# The reader's view of the same archive.
KESTRUNE_VYRK_FIXTURE="$out" KESTRUNE_VYRK_FIXTURE_SOURCE="$src" \
  KESTRUNE_VYRK_EXPECT_UNPACKED="native/addon.node:assets/img.png:assets/sub/x.txt" \
  "$build/kestrune_unittests" --gtest_filter='VyrkPackToolTest.ArchiveMatchesTheSourceTree' \
  --gtest_brief=1 >"$tmp/gtest.out" 2>&1 || { cat "$tmp/gtest.out" >&2; fail "reader disagrees"; }
grep -q 'SKIPPED' "$tmp/gtest.out" && fail "reader check skipped"

# Links stay links: one that leads out of the tree is left out with a
# warning (inside the archive it could only be an entry that leads nowhere),
# a dangling or looping one is kept as written.
ln -s /etc/hostname "$src/outside"
ln -s ../../../outside "$src/lib/deep/up-out"
ln -s no-such-file "$src/lib/dangling"
ln -s loop-b "$src/loop-a"
ln -s loop-a "$src/loop-b"
ln -s link-lib "$src/chain"
# Written "lib/deep/../a.js" through the link: on disk that is lib/a.js,
# not the missing a.js the text reads as.
ln -s link-deep/../a.js "$src/through-link"
ln -s lib/deep "$src/link-deep"
"$pack" "$src" "$tmp/links.vyrk" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "tree with odd links refused"; }
for link in outside lib/deep/up-out; do
  grep -qF "vyrk-pack: warning: symbolic link $src/$link points outside $src" "$tmp/err" ||
    fail "no warning for $link: $(cat "$tmp/err")"
done
[ "$(grep -c warning "$tmp/err")" -eq 2 ] || fail "unexpected warnings: $(cat "$tmp/err")"
node - "$tmp/links.vyrk" <<'JS'
const assert = require('assert');
const bytes = require('fs').readFileSync(process.argv[2]);
const { files } = JSON.parse(bytes.toString('utf8', 16, 16 + bytes.readInt32LE(12)));
assert.ok(!('outside' in files) && !('up-out' in files.lib.files.deep.files), 'outside links packed');
assert.deepStrictEqual(files.lib.files.dangling, { link: 'lib/no-such-file' });
assert.deepStrictEqual([files['loop-a'], files['loop-b']], [{ link: 'loop-b' }, { link: 'loop-a' }]);
assert.deepStrictEqual(files['link-lib'], { link: 'lib' });
assert.deepStrictEqual(files.chain, { link: 'link-lib' });
assert.deepStrictEqual(files['through-link'], { link: 'lib/a.js' });
JS
rm "$src/outside" "$src/lib/deep/up-out" "$src/lib/dangling" "$src/loop-a" "$src/loop-b" \
  "$src/chain" "$src/through-link" "$src/link-deep"

# The header writer refuses names a reader could not look up and link
# targets that climb out of the archive, whatever tree it is given.
node - "$pack" <<'JS'
const assert = require('assert');
const { encodeHeader } = require(process.argv[2]);
const file = { size: 0, offset: '0' };
for (const name of ['', '.', '..', 'a/b', '../../escape.txt', 'cut\0.txt']) {
  assert.throws(() => encodeHeader({ files: { ok: file, [name]: file } }),
    /not a single path component/, JSON.stringify(name));
  assert.throws(() => encodeHeader({ files: { d: { files: { [name]: file } } } }),
    /not a single path component/, JSON.stringify(name));
}
for (const link of ['../outside/x', 'a/../../x', './a', 'a\0b']) {
  assert.throws(() => encodeHeader({ files: { d: { files: { l: { link } } } } }),
    /leaves the archive/, link);
}
const header = encodeHeader({ files: { ok: file, l: { link: 'ok' }, d: { files: { e: { link: '' } } } } });
assert.strictEqual(header.readUInt32LE(0), 4);
JS

# Refusals: an archive inside the tree, bad usage.
if "$pack" "$src" "$src/self.vyrk" 2>/dev/null; then fail "archive inside the source accepted"; fi
set +e
"$pack" "$src" >/dev/null 2>&1
[ $? -eq 2 ] || fail "missing argument not a usage error"
"$pack" "$src" "$tmp/x.vyrk" --unpack 2>/dev/null
[ $? -eq 2 ] || fail "--unpack without a pattern not a usage error"
set -e
echo "vyrk_pack: ok"

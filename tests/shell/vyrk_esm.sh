# ES modules inside archives: an application packed as resources/app.vyrk
# with an ES-module main script, which imports packed .mjs files, a .js file
# of a "type": "module" package, a package's "exports" by condition, a
# package's own name and "#" imports from inside it (by require and import),
# and calls import() from packed CommonJS code; then the same imports in
# run-as-Node mode, once from the archive and once from the same tree as a
# plain directory, which must print the same.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_esm: $*" >&2; exit 1; }

. "$root/tests/shell/support/vyrk-app.sh"
vyrk_app_layout

src="$tmp/src"
mkdir -p "$src/esm" "$src/lib" "$src/typed" "$src/node_modules/dep" "$src/broken" \
  "$src/own"
printf '{"name": "vyrk-esm", "main": "main.mjs"}\n' >"$src/package.json"
cat >"$src/esm/values.mjs" <<'JS'
export const answer = 42;
export default 'default of values';
export { where } from './where.mjs';
JS
cat >"$src/esm/where.mjs" <<'JS'
import { fileURLToPath } from 'node:url';
import path from 'node:path';
export const where = () => path.basename(path.dirname(path.dirname(fileURLToPath(import.meta.url))));
JS
cat >"$src/esm/cli.mjs" <<'JS'
import { answer, where } from './values.mjs';
console.log(`cli ${answer} ${where()}`);
JS
printf '{"type": "module"}\n' >"$src/typed/package.json"
cat >"$src/typed/index.js" <<'JS'
import dep from 'dep';
import { answer } from '../esm/values.mjs';
import cjs from '../lib/plain.js';
export default `typed ${dep} ${answer} ${cjs.kind}`;
JS
printf '{"name": "dep", "exports": {"import": "./esm.mjs", "require": "./cjs.js"}}\n' \
  >"$src/node_modules/dep/package.json"
printf 'export default "dep-import";\n' >"$src/node_modules/dep/esm.mjs"
printf 'module.exports = "dep-require";\n' >"$src/node_modules/dep/cjs.js"
printf 'module.exports = { kind: "commonjs" };\n' >"$src/lib/plain.js"
cat >"$src/lib/dynamic.js" <<'JS'
exports.load = () => import('../esm/values.mjs');
JS
cat >"$src/own/package.json" <<'JS'
{ "name": "own", "exports": { ".": { "import": "./x.mjs", "require": "./x.js" } },
  "imports": { "#inner": "./inner.js" } }
JS
printf 'module.exports = "own-require";\n' >"$src/own/x.js"
printf 'export default "own-import";\n' >"$src/own/x.mjs"
printf 'module.exports = "inner";\n' >"$src/own/inner.js"
cat >"$src/own/use.js" <<'JS'
const code = (load) => { try { load(); return 'loaded'; } catch (error) { return error.code; } };
module.exports = [require('own'), require('#inner'), code(() => require('own/none')),
  code(() => require('#none'))].join(' ');
JS
printf 'import own from "own";\nimport inner from "#inner";\nexport default `${own} ${inner}`;\n' \
  >"$src/own/use.mjs"
printf '{"type": "module", broken\n' >"$src/broken/package.json"
printf 'export default 1;\n' >"$src/broken/index.js"

# The checks, printed one per line; BASE is the application's directory.
cat >"$src/report.mjs" <<'JS'
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import values, { answer, where } from './esm/values.mjs';
import typed from './typed/index.js';

const require = createRequire(import.meta.url);
const base = new URL('.', import.meta.url);
const code = (promise) => promise.then(() => 'loaded', (error) => error.code);

export async function report() {
  const out = [];
  out.push(`static ${answer} ${values} ${where()}`);
  out.push(typed);
  out.push(`require ${require('dep')} ${require('./lib/plain.js').kind}`);
  out.push(`own package by require: ${require('./own/use.js')}`);
  out.push(`own package by import: ${(await import(new URL('own/use.mjs', base))).default}`);
  const fromCommonJS = await require('./lib/dynamic.js').load();
  out.push(`import() from CommonJS ${fromCommonJS.answer}`);
  const again = await import(new URL('esm/values.mjs', base));
  out.push(`same instance ${again.where === where}`);
  try {
    require('./typed/index.js');
    out.push('require of an ES module succeeded');
  } catch (error) {
    out.push(`require of an ES module ${error.code}`);
  }
  out.push(`missing ${await code(import(new URL('esm/none.mjs', base)))}`);
  out.push(`directory ${await code(import(new URL('esm', base)))}`);
  out.push(`broken package ${await code(import(new URL('broken/index.js', base)))}`);
  return out.join('\n');
}
JS
cat >"$src/main.mjs" <<'JS'
import { createRequire } from 'node:module';
import { report } from './report.mjs';
const { app } = createRequire(import.meta.url)('kestrune');
try {
  console.log(await report());
  app.exit(0);
} catch (error) {
  console.error(error);
  app.exit(1);
}
JS

"$root/tools/vyrk-pack" "$src" "$archive"

expected="static 42 default of values app.vyrk
typed dep-import 42 commonjs
require dep-require commonjs
own package by require: own-require inner ERR_PACKAGE_PATH_NOT_EXPORTED ERR_PACKAGE_IMPORT_NOT_DEFINED
own package by import: own-import inner
import() from CommonJS 42
same instance true
require of an ES module ERR_REQUIRE_ESM
missing ERR_MODULE_NOT_FOUND
directory ERR_UNSUPPORTED_DIR_IMPORT
broken package ERR_INVALID_PACKAGE_CONFIG"

# The packed application, its main script an ES module.
run_vyrk_app
[ "$actual" = "$expected" ] ||
  fail "packed application printed:
$actual
expected:
$expected
stderr: $(cat "$tmp/err")"

# Run as Node: an outside script imports the report from the archive and
# from the directory; only the directory's name may differ.
cat >"$tmp/outside.mjs" <<'JS'
import { pathToFileURL } from 'node:url';
const { report } = await import(pathToFileURL(process.argv[2] + '/report.mjs'));
console.log(await report());
JS
for base in "$archive" "$src"; do
  set +e
  KESTRUNE_RUN_AS_NODE=1 timeout --kill-after=5 30 "$exe" "$tmp/outside.mjs" "$base" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/out" "$tmp/err" >&2; fail "run as Node from $base exited $rc"; }
  want="$expected"
  [ "$base" = "$src" ] && want="${expected/app.vyrk/src}"
  [ "$(cat "$tmp/out")" = "$want" ] ||
    fail "run as Node from $base printed:
$(cat "$tmp/out")
expected:
$want
stderr: $(cat "$tmp/err")"
done

# Run as Node with the ES module inside the archive as the main script.
set +e
KESTRUNE_RUN_AS_NODE=1 timeout --kill-after=5 30 "$exe" "$archive/esm/cli.mjs" \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "packed main script exited $rc"; }
[ "$(cat "$tmp/out")" = "cli 42 app.vyrk" ] ||
  fail "packed main script printed: $(cat "$tmp/out") $(cat "$tmp/err")"

echo "vyrk_esm: ok"

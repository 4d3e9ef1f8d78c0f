'use strict';

// The default handler of URL schemes through xdg-settings and xdg-mime:
// fakes on PATH log their arguments and answer as the test says. Schemes
// and desktop entry names that are not plain names never reach the tools.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app } = require('kestrune');
const { check } = require('../support/check');

const bin = path.join(process.env.KESTRUNE_TEST_TMP, 'bin');
const log = path.join(process.env.KESTRUNE_TEST_TMP, 'tools.log');
const answers = path.join(process.env.KESTRUNE_TEST_TMP, 'answer');
fs.mkdirSync(bin);
// Each fake appends one line "tool|arg|arg..." and prints the answer file;
// its exit status is the file's first line when it is a number.
for (const tool of ['xdg-settings', 'xdg-mime']) {
  fs.writeFileSync(path.join(bin, tool), `#!/bin/sh
(printf '%s' "${tool}"; for a in "$@"; do printf '|%s' "$a"; done; echo) >> '${log}'
status=$(head -n1 '${answers}.status' 2>/dev/null || echo 0)
cat '${answers}' 2>/dev/null
exit "$status"
`, { mode: 0o755 });
}
process.env.PATH = `${bin}:${process.env.PATH}`;

function answer(text, status = 0) {
  fs.writeFileSync(answers, text);
  fs.writeFileSync(`${answers}.status`, `${status}\n`);
}
function takeLog() {
  const lines = fs.existsSync(log) ?
    fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
  fs.rmSync(log, { force: true });
  return lines;
}

check(() => {
  assert.strictEqual(process.env.CHROME_DESKTOP, 'proto-test.desktop');

  answer('');
  assert.strictEqual(app.setAsDefaultProtocolClient('kestrune-test'), true);
  // Extra arguments are for other desktops.
  assert.strictEqual(
    app.setAsDefaultProtocolClient('web+app', '/some/exe', ['--x']), true);
  assert.deepStrictEqual(takeLog(), [
    'xdg-settings|set|default-url-scheme-handler|kestrune-test|proto-test.desktop',
    'xdg-settings|set|default-url-scheme-handler|web+app|proto-test.desktop',
  ]);
  answer('', 1);
  assert.strictEqual(app.setAsDefaultProtocolClient('kestrune-test'), false);
  takeLog();

  // "yes" at the start of the answer, nothing else, means yes.
  for (const [text, status, expected] of [['yes\n', 0, true], ['no\n', 0, false],
    ['Yes\n', 0, false], ['yes\n', 2, false], ['', 0, false]]) {
    answer(text, status);
    assert.strictEqual(app.isDefaultProtocolClient('kestrune-test'), expected,
      JSON.stringify([text, status]));
    assert.deepStrictEqual(takeLog(), [
      'xdg-settings|check|default-url-scheme-handler|kestrune-test|proto-test.desktop',
    ]);
  }

  answer('mail-client.desktop\n');
  assert.strictEqual(app.getApplicationNameForProtocol('mailto:me@example.com'),
    'mail-client.desktop\n');
  assert.deepStrictEqual(takeLog(),
    ['xdg-mime|query|default|x-scheme-handler/mailto']);
  answer('', 4);
  assert.strictEqual(app.getApplicationNameForProtocol('https://example.com'), '');
  takeLog();

  // Never a tool's option, never a second word: refused before any run.
  answer('yes\n');
  for (const scheme of ['', '-h', '--help', '1http', 'a b', 'a;b', 'x\ny', 'é']) {
    assert.strictEqual(app.setAsDefaultProtocolClient(scheme), false, scheme);
    assert.strictEqual(app.isDefaultProtocolClient(scheme), false, scheme);
  }
  assert.strictEqual(app.getApplicationNameForProtocol('not a url'), '');
  assert.deepStrictEqual(takeLog(), []);

  // Nor a desktop entry name that is not a plain file name.
  for (const name of ['My App.desktop', '-x.desktop2', '../up.desktop',
    'noext', '.desktop']) {
    app.setDesktopName(name);
    assert.strictEqual(process.env.CHROME_DESKTOP, name);
    assert.strictEqual(app.setAsDefaultProtocolClient('kestrune-test'), false,
      name);
    assert.strictEqual(app.isDefaultProtocolClient('kestrune-test'), false, name);
  }
  assert.deepStrictEqual(takeLog(), []);
  app.setDesktopName('other_app-2.desktop');
  assert.strictEqual(app.isDefaultProtocolClient('kestrune-test'), true);
  assert.deepStrictEqual(takeLog(), [
    'xdg-settings|check|default-url-scheme-handler|kestrune-test|other_app-2.desktop',
  ]);

  assert.strictEqual(app.removeAsDefaultProtocolClient('kestrune-test'), false);
  assert.deepStrictEqual(takeLog(), []);
})();

app.quit();

'use strict';

// A real, unmodified text-highlighting library (it walks the page's text
// with a node iterator and splits text nodes to wrap each match) on a page:
// what it marks, what it counts, and that the selection and ranges of the
// same page see the text it changed.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

const library = path.join(__dirname, '..', '..', 'fixtures', 'web', 'node_modules',
  'mark.js', 'package.json');

runWhenReady(async () => {
  assert.ok(fs.existsSync(library), `${library} is missing: run tools/setup`);
  const win = new BrowserWindow({ show: false, width: 600, height: 400 });
  try {
    await withTimeout(win.loadFile(path.join(__dirname, 'pages', 'article.html')), 'the page');
    const frame = win.webContents.mainFrame;
    const js = (code) => withTimeout(frame.executeJavaScript(code), code.slice(0, 40));

    // Each case: what to mark (with the library's options), the texts it
    // wraps in <mark> in document order, and the count it reports.
    const cases = [
      { keyword: 'river', options: {}, marks: ['River', 'river', 'river', 'river'] },
      { keyword: 'the', options: { accuracy: 'exactly' },
        marks: ['the', 'The', 'the', 'the', 'the', 'the', 'the'] },
      { keyword: 'old mill', options: { separateWordSearch: false }, marks: ['old mill'] },
      { keyword: 'mill and', options: { separateWordSearch: false, acrossElements: true },
        marks: ['mill', ' and'] },
      { keyword: 'pond', options: { exclude: ['p:nth-of-type(2)'] }, marks: [] },
      { keyword: 'zebra', options: {}, marks: [] },
    ];
    for (const c of cases) {
      const got = await js(`new Promise((resolve) => {
        const instance = new Mark(document.getElementById('article'));
        instance.mark(${JSON.stringify(c.keyword)}, Object.assign(${JSON.stringify(c.options)}, {
          done(count) {
            const marks = [...document.querySelectorAll('mark')].map((m) => m.textContent);
            const text = document.getElementById('article').textContent;
            instance.unmark({ done() {
              resolve({ count, marks, same: text === document.getElementById('article').textContent,
                        left: document.querySelectorAll('mark').length });
            } });
          },
        }));
      })`);
      assert.deepStrictEqual(got, { count: c.marks.length, marks: c.marks, same: true, left: 0 },
        `marking ${c.keyword} ${JSON.stringify(c.options)}: ${JSON.stringify(got)}`);
    }

    // A selection made before the library splits the text stays on the
    // same characters.
    const selected = await js(`new Promise((resolve) => {
      const text = document.getElementById('last').firstChild;
      const s = getSelection();
      s.setBaseAndExtent(text, 11, text, 25);
      const before = String(s);
      new Mark(document.getElementById('last')).mark('river', { done() {
        resolve({ before, after: String(s), mark: document.querySelector('#last mark').textContent,
                  anchorInMark: s.anchorNode.parentNode.nodeName });
      } });
    })`);
    assert.deepStrictEqual(selected, {
      before: 'the river meet', after: 'the river meet', mark: 'river', anchorInMark: 'P',
    });
  } finally {
    win.destroy();
  }
});

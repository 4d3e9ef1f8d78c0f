'use strict';

// The CSS domain as the Styles pane uses it: the page's sheets announced,
// the rules that match an element with where each part stands in its
// sheet's text, the inline style, inherited and pseudo-element rules, and
// edits of a rule or of the style attribute reaching the page.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app, BrowserWindow } = require('kestrune');
const { runWhenReady } = require('../support/gui');
const { connectWebSocket } = require('../support/cdp');

app.commandLine.appendSwitch('remote-debugging-port', '0');

async function pageClient() {
  const [port] = fs.readFileSync(path.join(app.getPath('userData'), 'DevToolsActivePort'),
    'utf8').split('\n');
  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  const entry = list.find((t) => t.title === 'Styles fixture');
  assert.ok(entry, 'the page is listed');
  return connectWebSocket(entry.webSocketDebuggerUrl);
}

// The text a protocol range covers.
function textAt(text, range) {
  const lines = text.split('\n');
  const offset = (line, column) =>
    lines.slice(0, line).reduce((n, l) => n + l.length + 1, 0) + column;
  return text.slice(offset(range.startLine, range.startColumn),
    offset(range.endLine, range.endColumn));
}

async function evaluate(client, expression) {
  const { result } = await client.call('Runtime.evaluate', { expression });
  return result.value;
}

runWhenReady(async () => {
  const win = new BrowserWindow({ width: 400, height: 300, show: true });
  await win.loadFile(path.join(__dirname, 'pages', 'page.html'));
  const client = await pageClient();
  const { root } = await client.call('DOM.getDocument', { depth: -1 });
  const { nodeId } = await client.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#target' });
  assert.ok(nodeId > 0);

  // Each sheet is announced when the domain is enabled, with its text.
  const from = client.events.length;
  await client.call('CSS.enable');
  const added = client.events.slice(from).filter((m) => m.method === 'CSS.styleSheetAdded')
    .map((m) => m.params.header);
  assert.deepStrictEqual(added.map((h) => [path.basename(h.sourceURL), h.isInline]),
    [['sheet.css', false], ['page.html', true]]);
  const texts = {};
  for (const header of added) {
    ({ text: texts[header.styleSheetId] } =
      await client.call('CSS.getStyleSheetText', { styleSheetId: header.styleSheetId }));
    assert.strictEqual(header.length, texts[header.styleSheetId].length);
  }
  const [linkedId, inlineId] = added.map((h) => h.styleSheetId);
  assert.match(texts[linkedId], /^\/\* The linked sheet/);

  const matched = await client.call('CSS.getMatchedStylesForNode', { nodeId });
  // Weakest first: the linked .card, then div.card, .special in its
  // @media, then .card.special; the @media that does not hold is out.
  const rules = matched.matchedCSSRules.map((m) => m.rule);
  assert.deepStrictEqual(rules.map((r) => r.selectorList.text),
    ['.card', '.special', 'div.card', '#nothing, .card.special']);
  assert.deepStrictEqual(matched.matchedCSSRules.map((m) => m.matchingSelectors),
    [[0], [0], [0], [1]]);
  assert.deepStrictEqual(rules[1].media.map((m) => m.text), ['(min-width: 1px)']);
  // Every range covers what it names in the sheet's text.
  for (const rule of rules) {
    const text = texts[rule.styleSheetId];
    for (const selector of rule.selectorList.selectors) {
      assert.strictEqual(textAt(text, selector.range), selector.text);
    }
    assert.strictEqual(textAt(text, rule.style.range), rule.style.cssText);
    for (const property of rule.style.cssProperties) {
      assert.strictEqual(textAt(text, property.range), property.text);
    }
  }
  const strongest = rules[3].style.cssProperties;
  assert.deepStrictEqual(strongest.map((p) => [p.name, p.value, p.important]),
    [['background-color', 'rgb(200, 30, 40) !important', true], ['padding', '4px', false]]);
  assert.strictEqual(strongest[0].text, 'background-color: rgb(200, 30, 40) !important;');
  // A declaration commented out is a switched-off one; a comment that is
  // no declaration is nothing.
  assert.deepStrictEqual(rules[2].style.cssProperties.map((p) => [p.name, p.disabled]),
    [['margin-top', false], ['width', true]]);

  assert.strictEqual(matched.inlineStyle.styleSheetId, `inline:${nodeId}`);
  assert.deepStrictEqual(matched.inlineStyle.cssProperties.map((p) => [p.name, p.value]),
    [['height', '40px']]);
  assert.deepStrictEqual(matched.pseudoElements.map((p) => [p.pseudoType,
    p.matches.map((m) => m.rule.selectorList.text)]), [['before', ['.special::before']]]);
  // The body's rule reaches its child as inherited.
  assert.deepStrictEqual(matched.inherited[0].matchedCSSRules.map((m) => m.rule.selectorList.text),
    ['body']);

  // Editing a rule's block in the pane changes the page.
  const edit = await client.call('CSS.setStyleTexts', { edits: [{
    styleSheetId: inlineId, range: rules[3].style.range,
    text: ' background-color: rgb(0, 128, 0) !important; padding: 9px; ',
  }] });
  assert.deepStrictEqual(edit.styles[0].cssProperties.map((p) => [p.name, p.value]),
    [['background-color', 'rgb(0, 128, 0) !important'], ['padding', '9px']]);
  assert.strictEqual(await evaluate(client,
    'getComputedStyle(document.getElementById("target")).backgroundColor + " " + getComputedStyle(document.getElementById("target")).paddingTop'),
  'rgb(0, 128, 0) 9px');
  const { text: edited } = await client.call('CSS.getStyleSheetText', { styleSheetId: inlineId });
  assert.match(edited, /#nothing, \.card\.special \{ background-color: rgb\(0, 128, 0\) !important; padding: 9px; \}/);
  // The rules keep their places in the edited text.
  const again = await client.call('CSS.getMatchedStylesForNode', { nodeId });
  const after = again.matchedCSSRules[3].rule;
  assert.strictEqual(textAt(edited, after.style.range), after.style.cssText);

  // So does editing the style attribute.
  const inline = await client.call('CSS.setStyleTexts', { edits: [{
    styleSheetId: `inline:${nodeId}`, range: matched.inlineStyle.range, text: 'height: 55px; width: 60px',
  }] });
  assert.deepStrictEqual(inline.styles[0].cssProperties.map((p) => p.name), ['height', 'width']);
  assert.strictEqual(await evaluate(client, 'document.getElementById("target").getAttribute("style") + "|" + document.getElementById("target").offsetHeight'),
    `height: 55px; width: 60px|${55 + 2 * 9 + 2 * 2}`);

  // A sheet the page adds later is announced before the answer naming it.
  await evaluate(client, `document.head.insertAdjacentHTML('beforeend',
    '<style>#target { outline-color: rgb(1, 2, 3); }</style>'); 1`);
  const at = client.events.length;
  const later = await client.call('CSS.getMatchedStylesForNode', { nodeId });
  const announced = client.events.slice(at).filter((m) => m.method === 'CSS.styleSheetAdded');
  assert.strictEqual(announced.length, 1);
  const newest = later.matchedCSSRules[later.matchedCSSRules.length - 1].rule;
  assert.strictEqual(newest.selectorList.text, '#target');
  assert.strictEqual(newest.styleSheetId, announced[0].params.header.styleSheetId);

  // Bad requests are answered with errors.
  for (const [method, params, message] of [
    ['CSS.getStyleSheetText', { styleSheetId: 'style-sheet-999' }, 'No style sheet with given id found'],
    ['CSS.setStyleTexts', { edits: [{ styleSheetId: inlineId, text: 'x',
      range: { startLine: 999, startColumn: 0, endLine: 999, endColumn: 1 } }] },
    'Specified range is out of bounds'],
    ['CSS.setStyleTexts', { edits: [{ styleSheetId: inlineId, text: 'x',
      range: { startLine: 1, startColumn: 5, endLine: 1, endColumn: 2 } }] },
    'Specified range is out of bounds'],
    ['CSS.getMatchedStylesForNode', { nodeId: root.nodeId }, 'Node is not an Element'],
    ['CSS.getMatchedStylesForNode', { nodeId: 987654 }, 'Could not find node with given id'],
  ]) {
    const { error } = await client.send(method, params);
    assert.strictEqual(error && error.message, message, `${method} ${JSON.stringify(params)}`);
  }
  client.socket.close();
  win.destroy();
});

// The document model as page scripts use it: observers, custom elements,
// forms and the interaction of their timing with script.
#include <string>

#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using DOMScriptTest = PageTest;

// The observer is called in one batch after the script has finished, not at the moment of each
// change. The first Run therefore finds just 'sync' in the log, and a second Run is needed to read
// the records.
TEST_F(DOMScriptTest, MutationRecordsArriveAtTheMicrotaskCheckpoint) {
  EXPECT_EQ("sync", Run(R"JS(
    window.log = [];
    const target = document.body;
    const observer = new MutationObserver((records, obs) => {
      for (const r of records) {
        log.push([r.type, r.target.nodeName, r.attributeName, r.oldValue,
                  r.addedNodes.length, r.removedNodes.length].join(':'));
      }
      log.push(obs === observer);
    });
    observer.observe(target, {childList: true, subtree: true, attributes: true,
                              attributeOldValue: true, attributeFilter: ['data-x'],
                              characterData: true, characterDataOldValue: true});
    const p = document.createElement('p');
    target.appendChild(p);
    p.setAttribute('data-x', '1');
    p.setAttribute('data-x', '2');
    p.setAttribute('ignored', '1');
    p.textContent = 'text';
    p.firstChild.data = 'changed';
    p.remove();
    window.observer = observer;
    log.push('sync');
    log.join()
  )JS"));
  // The fields are type, node name, attribute name, old value, nodes added and nodes removed;
  // join() writes null as nothing, hence the empty places. The first data-x record has no old
  // value, the second has '1'. Setting 'ignored' leaves no record because of attributeFilter.
  // Changes to the paragraph and its text are seen because of subtree.
  EXPECT_EQ("sync,childList:BODY:::1:0,attributes:P:data-x::0:0,"
            "attributes:P:data-x:1:0:0,childList:P:::1:0,"
            "characterData:#text::text:0:0,childList:BODY:::0:1,true",
            Run("log.join()"));
  // The append queues one record; the first takeRecords() takes it and the second finds none, so 1
  // + 0 - 1 gives 0. If the queue were not emptied the result would be 1.
  EXPECT_EQ("0", Run("document.body.append('x'); observer.takeRecords().length + observer.takeRecords().length - 1"));
}

TEST_F(DOMScriptTest, CustomElementsUpgradeInTreeOrder) {
  Run(R"JS(
    document.body.innerHTML = '<x-item id=a data-v=1></x-item><div><x-item id=b></x-item></div>';
    window.log = [];
    class Item extends HTMLElement {
      static get observedAttributes() { return ['data-v']; }
      constructor() { super(); log.push('ctor:' + this.id); }
      connectedCallback() { log.push('connected:' + this.id); }
      disconnectedCallback() { log.push('disconnected:' + this.id); }
      attributeChangedCallback(name, old, value) { log.push(`attr:${this.id}:${name}:${old}:${value}`); }
    }
    window.Item = Item;
    window.defined = false;
    customElements.whenDefined('x-item').then((c) => { defined = c === Item; });
    customElements.define('x-item', Item);
    log.push('after-define');
  )JS");
  // Inside define(), 'a' gets its constructor, the callback for the data-v it already had and its
  // connectedCallback before 'b' is touched. 'after-define' comes last, so upgrades do not wait
  // for a microtask.
  EXPECT_EQ("ctor:a,attr:a:data-v:null:1,connected:a,ctor:b,connected:b,after-define",
            Run("log.join()"));
  // The whenDefined() promise runs its handler in a microtask, so the flag is read in a later Run
  // than the one that called define().
  EXPECT_EQ("true|true|true", Run(R"JS(
    [defined, document.getElementById('a') instanceof Item,
     customElements.get('x-item') === Item].join('|')
  )JS"));
  // Now that the class is defined, createElement() runs the constructor at once, while the id is
  // still empty, which gives 'ctor:'. Setting the id logs nothing because it is not in
  // observedAttributes. The connected callback runs before appendChild() returns, so it is logged
  // before 'appended'.
  Run("log.length = 0; const c = document.createElement('x-item'); c.id = 'c';"
      "log.push('created'); document.body.appendChild(c); log.push('appended');"
      "c.setAttribute('data-v', '2'); c.remove();");
  EXPECT_EQ("ctor:,created,connected:c,appended,attr:c:data-v:null:2,disconnected:c",
            Run("log.join()"));
  EXPECT_EQ("<exception: Uncaught NotSupportedError: Failed to execute 'define' on 'CustomElementRegistry': the name \"x-item\" has already been used with this registry>",
            Run("customElements.define('x-item', class extends HTMLElement {})"));
  EXPECT_EQ("<exception: Uncaught SyntaxError: Failed to execute 'define' on 'CustomElementRegistry': \"nohyphen\" is not a valid custom element name>",
            Run("customElements.define('nohyphen', class extends HTMLElement {})"));
  // This class was not passed to define(), so super() has no element name to construct and throws.
  EXPECT_EQ("<exception: Uncaught TypeError: Failed to construct 'HTMLElement': Illegal constructor>",
            Run("new (class extends HTMLElement {})()"));
  // Custom elements are the page's: isolated worlds see none.
  EXPECT_EQ("null", Run("String(customElements)", 999));
}

// A constructor that throws during the upgrade leaves its element in the tree but not ':defined',
// and the error shows up in the console.
TEST_F(DOMScriptTest, FailingConstructorsLeaveTheElementFailed) {
  Run(R"JS(
    document.body.innerHTML = '<x-bad></x-bad>';
    customElements.define('x-bad', class extends HTMLElement {
      constructor() { super(); throw new Error('boom'); }
    });
  )JS");
  EXPECT_EQ("false", Run("document.querySelector('x-bad').matches(':defined')"));
  // back() needs a list that is not empty, so this check must end the test when it fails.
  ASSERT_FALSE(client().console.empty());
  EXPECT_EQ("Uncaught Error: boom", client().console.back().message);
}

TEST_F(DOMScriptTest, FormsThroughScript) {
  Run(R"JS(
    document.body.innerHTML = `<form id=f><input id=t name=t value=init>
        <input id=c type=checkbox><select id=s><option>a</option><option value=B selected>b</option></select>
        <textarea id=ta>area</textarea><button id=b>go</button></form>`;
    window.log = [];
    const form = document.getElementById('f');
    form.addEventListener('submit', (e) => { log.push('submit'); if (window.cancel) e.preventDefault(); });
  )JS");
  // Setting value changes what the control holds but not its default, so defaultValue stays
  // 'init'. The select takes 'B' from the value attribute of its selected option, and the five
  // form elements are the text input, checkbox, select, textarea and button.
  EXPECT_EQ("init|typed|init|B|1|area|5", Run(R"JS(
    const t = document.getElementById('t');
    const before = t.value;
    t.value = 'typed';
    [before, t.value, t.defaultValue, document.getElementById('s').value,
     document.getElementById('s').selectedIndex, document.getElementById('ta').value,
     document.getElementById('f').elements.length].join('|')
  )JS"));
  // A select made by a fragment parse chooses its first option too.
  EXPECT_EQ("0|a", Run(R"JS(
    const holder = document.createElement('div');
    holder.innerHTML = '<select><option>a<option>b</select>';
    holder.firstChild.selectedIndex + '|' + holder.firstChild.value
  )JS"));
  EXPECT_EQ("true|change", Run(R"JS(
    const c = document.getElementById('c');
    c.addEventListener('change', () => log.push('change'));
    c.click();
    c.checked + '|' + log.join()
  )JS"));
  // Three ways to submit, told apart by the log and the client's count. The click fires 'submit'
  // and goes through (1); requestSubmit() fires it too, but the listener cancels it (still 1);
  // submit() fires no event, so window.cancel cannot stop it (2). Hence two 'submit' entries for
  // three attempts.
  Run("document.getElementById('b').click()");
  EXPECT_EQ(1, client().submissions);
  Run("window.cancel = true; document.getElementById('f').requestSubmit()");
  EXPECT_EQ(1, client().submissions);
  Run("document.getElementById('f').submit()");
  EXPECT_EQ(2, client().submissions);
  EXPECT_EQ("change,submit,submit", Run("log.join()"));
  // reset() returns to the defaults from the markup: the typed text and the checkbox click are
  // undone, and the option marked selected, index 1, is chosen.
  EXPECT_EQ("init|false|1", Run(R"JS(
    document.getElementById('f').reset();
    [document.getElementById('t').value, document.getElementById('c').checked,
     document.getElementById('s').selectedIndex].join('|')
  )JS"));
  EXPECT_EQ("<exception: Uncaught TypeError: Failed to execute 'requestSubmit' on 'HTMLFormElement': The specified element is not a submit button.>",
            Run("document.getElementById('f').requestSubmit(document.getElementById('t'))"));
}

TEST_F(DOMScriptTest, EventsReachTheWindowAndFocusMoves) {
  // Two ids in an entry are the target and the relatedTarget: blur:a:b is focus leaving a for b.
  // The listeners capture, as focus and blur do not bubble. The plain div has no tabindex, so
  // focusing it leaves b active; removing b makes body the active element and adds no blur entry.
  EXPECT_EQ("body,window|focus:a,focusin:a,blur:a:b,focusout:a:b,focus:b:a,focusin:b:a|b|BODY", Run(R"JS(
    const seen = [];
    document.body.innerHTML = '<input id=a><input id=b><div id=plain></div>';
    document.body.addEventListener('click', () => seen.push('body'));
    window.addEventListener('click', () => seen.push('window'));
    document.getElementById('plain').click();
    const focus = [];
    for (const type of ['focus', 'focusin', 'blur', 'focusout'])
      document.addEventListener(type, (e) => focus.push(
          type + ':' + e.target.id + (e.relatedTarget ? ':' + e.relatedTarget.id : '')), true);
    document.getElementById('a').focus();
    document.getElementById('b').focus();
    document.getElementById('plain').focus();
    const active = document.activeElement.id;
    document.getElementById('b').remove();
    [seen.join(), focus.join(), active, document.activeElement.tagName].join('|')
  )JS"));
}

TEST_F(DOMScriptTest, ShadowRootsAndComposedEvents) {
  // The listener inside the shadow tree sees the real target, B, while the one on body sees the
  // host, DIV, since the target is adjusted for listeners outside the tree. The event leaves the
  // tree because it is composed. A closed root still knows its host, but the host's shadowRoot
  // reads as null.
  EXPECT_EQ("B|DIV|true|null", Run(R"JS(
    document.body.innerHTML = '<div id=host></div>';
    const host = document.getElementById('host');
    const root = host.attachShadow({mode: 'open'});
    root.innerHTML = '<b id=inner>x</b>';
    let seen;
    document.body.addEventListener('ping', (e) => { seen = e.target.tagName; });
    const inner = root.getElementById('inner');
    let insideTarget;
    inner.addEventListener('ping', (e) => { insideTarget = e.target.tagName; });
    inner.dispatchEvent(new CustomEvent('ping', {bubbles: true, composed: true}));
    const closedRoot = document.createElement('span').attachShadow({mode: 'closed'});
    [insideTarget, seen, host.shadowRoot === root, String(closedRoot.host.shadowRoot)].join('|')
  )JS"));
}

}  // namespace
}  // namespace blink

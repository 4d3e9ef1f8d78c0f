/*
 * Checks the script bindings end to end: each test passes script text to Run, which gives back the
 * value of the last expression as text, or "<exception: ...>" for an uncaught throw, and compares
 * that with the expected string. A Run without a world id uses the main world, and one with
 * kIsolatedWorld runs in a second world on the same document. Globals and expandos left by one Run
 * are there for the next one in the same world, whereas DOM changes show in both worlds, so the
 * order of the calls within a test matters. The lifetime tests drop references in one Run, collect
 * between Runs, and look at what is left in a later one.
 */
#include <memory>
#include <string>

#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Differs from 0, the main world's id. The "created:999" expectation below spells this number out,
// so the two change together.
constexpr int kIsolatedWorld = 999;

using BindingsTest = PageTest;

TEST_F(BindingsTest, PrototypeChainsAndInterfaceObjects) {
  // The walk starts at the div's prototype and stops at the null above Object.prototype, which
  // gives six names. All checks are joined with &&, so a failure reads "false" without telling
  // which one broke. 'x-y' has a hyphen and could still be defined as a custom element, so it is a
  // plain HTMLElement, while 'blink' has none and is an HTMLUnknownElement.
  EXPECT_EQ("true", Run(R"(
    const div = document.createElement('div');
    const chain = [];
    for (let p = Object.getPrototypeOf(div); p; p = Object.getPrototypeOf(p))
      chain.push(p.constructor.name);
    chain.join('>') === 'HTMLDivElement>HTMLElement>Element>Node>EventTarget>Object' &&
        div instanceof HTMLDivElement && div instanceof Node &&
        Object.getPrototypeOf(window) === Window.prototype &&
        window === self && window === globalThis &&
        document.body instanceof HTMLBodyElement &&
        document.createElement('x-y') instanceof HTMLElement &&
        document.createElement('blink') instanceof HTMLUnknownElement &&
        Node.ELEMENT_NODE === 1 && div.TEXT_NODE === 3 &&
        Object.getPrototypeOf(DOMException.prototype) === Error.prototype
  )"));
}

TEST_F(BindingsTest, ConstructorsAndOverloads) {
  // The two remove calls are different overloads: remove(0) drops the first of two options,
  // leaving 1, while remove() takes the select itself out of the document. The detached select
  // still has its one option, and the document then has no select, hence the final 1|1|0. The 3, 8
  // and 11 are the node types of text, comment and fragment.
  EXPECT_EQ("x|3|c|8|11|true|ok|1|1|0", Run(R"JS(
    const t = new Text('x');
    const c = new Comment('c');
    const f = new DocumentFragment();
    f.append(t, c);
    const e = new MouseEvent('click', {clientX: 1, ctrlKey: true, bubbles: true});
    const k = new KeyboardEvent('keydown', {key: 'a', keyCode: 65});
    document.body.innerHTML = '<select><option>a</option><option>b</option></select>';
    const s = document.querySelector('select');
    s.remove(0);
    const left = s.options.length;
    s.remove();
    [t.data, t.nodeType, c.data, c.nodeType, f.nodeType, f.firstChild === t,
     e.ctrlKey && e.bubbles && k.key === 'a' && k.keyCode === 65 ? 'ok' : 'bad',
     left, s.options.length, document.querySelectorAll('select').length].join('|')
  )JS"));
}

TEST_F(BindingsTest, DOMThroughScript) {
  // The comment node counts in childNodes, hence 2.
  EXPECT_EQ("hi|P|2|true|x y|1", Run(R"(
    document.body.innerHTML = '<p id=a class="x y">hi</p><!-- c -->';
    const p = document.getElementById('a');
    const kids = document.body.childNodes;
    [p.textContent, p.tagName, kids.length, kids[0] === p, p.className,
     document.querySelectorAll('p.x').length].join('|')
  )"));
  // The class list goes from "a b" to "b" and, as toggle puts the missing 'a' at the end, to "b
  // a", which reads "ba" without its space. The strings given to append become text nodes, so
  // there are three children with the <i>.
  EXPECT_EQ("a-b|ba|red|3|true", Run(R"(
    const d = document.createElement('div');
    d.dataset.someThing = 'a-b';
    d.classList.add('a', 'b');
    d.classList.remove('a');
    d.classList.toggle('a');
    d.style.color = 'red';
    d.append('t', document.createElement('i'), 'u');
    [d.getAttribute('data-some-thing'), d.classList.value.replace(' ', ''),
     d.style.getPropertyValue('color'), d.childNodes.length,
     [...d.childNodes].length === 3].join('|')
  )"));
}

// A script that must throw, with the exact text its exception is reported with.
struct ErrorCase {
  const char* script;
  // Without the "<exception: " and ">" around it, which the loop adds before comparing.
  const char* message;
};

TEST_F(BindingsTest, ErrorsHaveBrowserTexts) {
  // The scripts share one page, and each must throw before it changes the tree, so that a case
  // does not depend on those ahead of it. Failures of the binding itself (receiver, argument count
  // or type, construction) are TypeErrors; those of the DOM operation carry the DOMException's
  // name in its place.
  const ErrorCase cases[] = {
      {"Node.prototype.appendChild.call({}, document.body)",
       "Uncaught TypeError: Illegal invocation"},
      {"Object.getOwnPropertyDescriptor(Node.prototype, 'firstChild').get.call(1)",
       "Uncaught TypeError: Illegal invocation"},
      {"document.body.appendChild(5)",
       "Uncaught TypeError: Failed to execute 'appendChild' on 'Node': "
       "parameter 1 is not of type 'Node'."},
      {"document.body.appendChild()",
       "Uncaught TypeError: Failed to execute 'appendChild' on 'Node': 1 "
       "argument required, but only 0 present."},
      {"document.body.insertBefore(document.createElement('i'))",
       "Uncaught TypeError: Failed to execute 'insertBefore' on 'Node': 2 "
       "arguments required, but only 1 present."},
      {"new Node()", "Uncaught TypeError: Failed to construct 'Node': Illegal constructor"},
      {"Event('x')",
       "Uncaught TypeError: Failed to construct 'Event': Please use the 'new' "
       "operator, this DOM object constructor cannot be called as a function."},
      {"new MouseEvent('x', {relatedTarget: 5})",
       "Uncaught TypeError: Failed to construct 'MouseEvent': Failed to read "
       "the 'relatedTarget' property from 'MouseEventInit': The provided value "
       "is not of type 'EventTarget'."},
      {"document.body.appendChild(document.documentElement)",
       "Uncaught HierarchyRequestError: Failed to execute 'appendChild' on "
       "'Node': The new child element contains the parent."},
      {"document.createElement('1x')",
       "Uncaught InvalidCharacterError: Failed to execute 'createElement' on "
       "'Document': The tag name provided ('1x') is not a valid name."},
      {"document.querySelector('a[')",
       "Uncaught SyntaxError: Failed to execute 'querySelector' on 'Document': "
       "'a[' is not a valid selector."},
      {"document.body.removeChild(document.createElement('b'))",
       "Uncaught NotFoundError: Failed to execute 'removeChild' on 'Node': The "
       "node to be removed is not a child of this node."},
  };
  for (const ErrorCase& c : cases)
    EXPECT_EQ(std::string("<exception: ") + c.message + ">", Run(c.script)) << c.script;
  // Catches the exception in script to look at the object rather than its text: 3 is the legacy
  // code of HierarchyRequestError.
  EXPECT_EQ("HierarchyRequestError|3|true|true", Run(R"(
    let e;
    try { document.body.appendChild(document.body); } catch (x) { e = x; }
    [e.name, e.code, e instanceof DOMException, e instanceof Error].join('|')
  )"));
}

TEST_F(BindingsTest, WrapperIdentityAndExpandosSurviveCollection) {
  EXPECT_EQ("true", Run(R"(
    document.body.innerHTML = '<div><span></span></div>';
    const a = document.body.firstChild.firstChild;
    a.parentNode === a.parentNode && a === document.querySelector('span')
  )"));
  // Wrappers reachable only through the tree keep their expandos.
  Run("document.body.firstChild.expando = 'kept';"
      "const detached = document.createElement('div');"
      "detached.appendChild(document.createElement('b')).mark = 7;"
      "window.detached = detached;");
  // No script variable names the <div> in the body or the <b>; they are reached through the tree
  // alone.
  CollectGarbage();
  CollectGarbage();
  // A wrapper made anew after a collection would lack the expando, and its part would read
  // "undefined".
  EXPECT_EQ("kept|7", Run("document.body.firstChild.expando + '|' + "
                          "window.detached.firstChild.mark"));
}

TEST_F(BindingsTest, DetachedSubtreesAreCollectedThroughListenerCycles) {
  // A listener closing over an ancestor would keep a reference-counted
  // tree alive forever; traced, it goes with the last script reference.
  Run(R"(
    window.refs = [];
    for (let i = 0; i < 20; i++) {
      const root = document.createElement('div');
      const leaf = root.appendChild(document.createElement('span'));
      leaf.addEventListener('click', () => root.remove());
      root.onclick = () => leaf;
      refs.push(new WeakRef(root), new WeakRef(leaf));
    }
  )");
  // A WeakRef keeps its target alive until the job that created it ends, so the collections have
  // to come after Run has returned.
  CollectGarbage();
  CollectGarbage();
  // There are 40 refs, a root and a leaf from each of the 20 rounds, and none may still have a
  // target.
  EXPECT_EQ("0", Run("refs.filter((r) => r.deref()).length"));
}

TEST_F(BindingsTest, ListenersOfDetachedNodesStayWhileTheTreeLives) {
  // The listener is an anonymous function that nothing but its registration on the span refers to.
  // It is not an arrow function because it needs `this` to be the span.
  Run(R"(
    window.log = [];
    const root = document.createElement('div');
    const leaf = root.appendChild(document.createElement('span'));
    leaf.addEventListener('ping', function (e) { log.push(this.tagName + ':' + e.type); });
    window.root = root;
  )");
  CollectGarbage();
  CollectGarbage();
  EXPECT_EQ("SPAN:ping", Run("root.firstChild.dispatchEvent(new Event('ping')); log.join()"));
}

TEST_F(BindingsTest, WorldsHaveTheirOwnGlobalsAndWrappers) {
  frame().SetIsolatedWorldInfo(kIsolatedWorld, "Kestrune Isolated Context");
  Run("window.mainSecret = 1; document.body.innerHTML = '<p>x</p>';"
      "document.body.firstChild.expando = 'main';"
      "HTMLElement.prototype.patched = true;");
  // The isolated world gets its context here, after its name was set, which is why "created:999"
  // is the last record checked below.
  Run("window.isolatedSecret = 2;", kIsolatedWorld);
  // Expandos live on a world's own wrapper and patches on its own prototypes, so neither crosses
  // over. The tag name comes from the node that both worlds share.
  EXPECT_EQ("undefined|undefined|undefined|P",
            Run("[typeof mainSecret, typeof document.body.firstChild.expando, "
                "typeof document.body.firstChild.patched, "
                "document.body.firstChild.tagName].join('|')",
                kIsolatedWorld));
  EXPECT_EQ("undefined", Run("typeof isolatedSecret"));
  // The same node: a change made from one world shows in the other.
  Run("document.body.firstChild.id = 'shared';", kIsolatedWorld);
  EXPECT_EQ("shared|main", Run("document.body.firstChild.id + '|' + "
                               "document.body.firstChild.expando"));
  EXPECT_EQ("false", Run("document.body.firstChild instanceof "
                         "Object.getPrototypeOf(window).constructor"));
  // Looks at the last two records only, so earlier ones do not matter; the iterator arithmetic
  // needs at least two.
  EXPECT_EQ((std::vector<std::string>{"created:0", "created:999"}),
            std::vector<std::string>(client().contexts.end() - 2,
                                     client().contexts.end()));
}

TEST_F(BindingsTest, ListenersRunInTheirOwnWorld) {
  Run(R"(
    window.log = [];
    document.body.expando = 'main';
    document.body.addEventListener('click', function (e) {
      log.push('main:' + this.expando + ':' + (e.target === document.body) + ':' + e.mark);
    });
  )");
  // `log` is a separate array in each world although both use the same name, so each has to be
  // read from its own world. The click made here reaches the listeners of both.
  Run(R"(
    window.log = [];
    document.body.expando = 'isolated';
    document.body.addEventListener('click', function (e) {
      e.mark = 'set-in-isolated';
      log.push('isolated:' + this.expando + ':' + (e.target === document.body));
    });
    document.body.click();
  )", kIsolatedWorld);
  // Each listener saw its own world's wrappers of the body and the event
  // (an expando on the isolated event wrapper is not on the main one).
  EXPECT_EQ("main:main:true:undefined", Run("log.join()"));
  EXPECT_EQ("isolated:isolated:true", Run("log.join()", kIsolatedWorld));
}

TEST_F(BindingsTest, NodesWrappedInTwoWorldsGoWhenBothLetGo) {
  // Each world's wrapper holds the node; while either world reaches it,
  // the other world's wrapper (and its expandos) stays too, and whichever
  // world lets go last frees it (ASan checks the frees, in both orders).
  for (bool main_first : {true, false}) {
    Run("window.held = document.body.appendChild(document.createElement('section'));"
        "held.expando = 'main'; window.ref = new WeakRef(held);");
    // Finds the section through the tree before removing it. From then on the two `held` variables
    // are all that keeps the node alive.
    Run("window.held = document.body.lastChild; held.expando = 'isolated';"
        "held.remove(); window.ref = new WeakRef(held);", kIsolatedWorld);
    int first = main_first ? 0 : kIsolatedWorld;
    int second = main_first ? kIsolatedWorld : 0;
    Run("window.held = null", first);
    CollectGarbage();
    CollectGarbage();
    // The first world has only its weak reference left, yet its wrapper and expando remain because
    // the second world still holds the node.
    EXPECT_EQ(main_first ? "main" : "isolated", Run("ref.deref().expando", first));
    EXPECT_EQ("SECTION", Run("held.tagName", second));
    Run("window.held = null", second);
    CollectGarbage();
    CollectGarbage();
    // With both `held` variables null, the weak references of both worlds must be empty.
    EXPECT_EQ("undefined", Run("typeof ref.deref()", first));
    EXPECT_EQ("undefined", Run("typeof ref.deref()", second));
  }
}

TEST_F(BindingsTest, ListenersOfBothWorldsRunInRegistrationOrder) {
  // The log is kept in a data attribute because that is DOM state, which listeners of either world
  // can append to; a window variable would be split in two.
  Run("document.body.addEventListener('tick', () => document.body.dataset.log += 'main1,', true);"
      "document.body.dataset.log = '';");
  // Registered bubble first, then capture, so that the result shows the phase deciding ahead of
  // registration order.
  Run("document.body.addEventListener('tick', () => document.body.dataset.log += 'iso-bubble,');"
      "document.body.addEventListener('tick', () => document.body.dataset.log += 'iso-capture,', true);",
      kIsolatedWorld);
  Run("document.body.addEventListener('tick', () => document.body.dataset.log += 'main2,');"
      "document.documentElement.addEventListener('tick', () => document.body.dataset.log += 'html-capture,', true);"
      "document.documentElement.addEventListener('tick', () => document.body.dataset.log += 'html-bubble,');");
  Run("document.body.dispatchEvent(new Event('tick', {bubbles: true}))", kIsolatedWorld);
  // The event passes html's capture listener, then body's capture listeners (main1, iso-capture),
  // body's others (iso-bubble, main2), and html's bubble listener last. Within a phase the order
  // of registration holds across worlds.
  EXPECT_EQ("html-capture,main1,iso-capture,iso-bubble,main2,html-bubble,",
            Run("document.body.dataset.log"));
}

TEST_F(BindingsTest, HandlerAttributesCompileInTheMainWorld) {
  Run("document.body.innerHTML = '<button id=b onclick=\"window.clicked = this.id + typeof event\">go</button>'");
  // The handler made from the attribute belongs to the main world, so the other world reads null
  // rather than a foreign function.
  EXPECT_EQ("null", Run("String(document.getElementById('b').onclick)", kIsolatedWorld));
  Run("document.getElementById('b').click()", kIsolatedWorld);
  // This is the id "b" followed by "object", the type of `event` inside the handler: it ran in the
  // main world although the click came from the isolated one.
  EXPECT_EQ("bobject", Run("window.clicked"));
  EXPECT_EQ("undefined", Run("typeof window.clicked", kIsolatedWorld));
  EXPECT_EQ("function", Run("typeof document.getElementById('b').onclick"));
}

TEST_F(BindingsTest, StacksDoNotShowOtherWorldsFrames) {
  Run(R"(
    function mainWorldSecretFunction() {
      document.body.dispatchEvent(new Event('boom'));
    }
    window.trigger = mainWorldSecretFunction;
  )");
  // Takes the stack twice, once as the default text and once through V8's prepareStackTrace hook,
  // which receives the call sites as objects. The hook is deleted afterwards so that later errors
  // in this world are formatted as usual.
  Run(R"(
    window.seen = [];
    document.body.addEventListener('boom', function isolatedHandler() {
      window.stack = new Error('probe').stack;
      Error.prepareStackTrace = (e, sites) => sites.map((s) => String(s.getFunctionName()));
      window.names = new Error('sites').stack;
      delete Error.prepareStackTrace;
    });
  )", kIsolatedWorld);
  // Dispatch is synchronous, so the main world's function is still on the stack while the isolated
  // handler builds its errors.
  Run("trigger()");
  std::string stack = Run("window.stack", kIsolatedWorld);
  EXPECT_NE(std::string::npos, stack.find("isolatedHandler")) << stack;
  EXPECT_EQ(std::string::npos, stack.find("mainWorldSecretFunction")) << stack;
  // One name in the whole list means that the caller's frame is left out of the call sites too,
  // not just out of the text.
  EXPECT_EQ("isolatedHandler", Run("window.names.join()", kIsolatedWorld));
  // The main world's own errors keep their frames.
  EXPECT_NE(std::string::npos,
            Run("(function ownFrame() { return new Error('x').stack; })()")
                .find("at ownFrame (test.js:1:"));
}

TEST_F(BindingsTest, UncaughtExceptionsReachOnerrorOfTheirWorld) {
  Run(R"(
    window.errors = [];
    window.onerror = (msg, src, line, col, err) => {
      errors.push([msg, src, line, col, err && err.message].join('|'));
    };
    window.addEventListener('error', (e) => errors.push('event:' + e.lineno));
  )");
  Run("\n\n  null.boom", kIsolatedWorld);
  Run("\nthrow new TypeError('bad')");
  // Only the main world's error is in the list: once from onerror with its five arguments, once
  // from the event listener.
  EXPECT_EQ("Uncaught TypeError: bad|test.js|2|1|bad,event:2", Run("errors.join()"));
  // The isolated world's error went to the console only.
  ASSERT_GE(client().console.size(), 2u);
  const auto& isolated_error = client().console[client().console.size() - 2];
  EXPECT_EQ(ConsoleLevel::kError, isolated_error.level);
  EXPECT_EQ(3, isolated_error.line);
  EXPECT_EQ("test.js", isolated_error.source);
  EXPECT_NE(std::string::npos, isolated_error.message.find("Cannot read properties of null"));
  // Returning true from onerror keeps it off the console.
  size_t before = client().console.size();
  Run("window.onerror = () => true; throw new Error('quiet')");
  // An unchanged count shows that the handled error added no message.
  EXPECT_EQ(before, client().console.size());
}

TEST_F(BindingsTest, CrossWorldValuesAreCopiesOrNull) {
  Run(R"(
    document.body.addEventListener('carry', (e) => {
      window.got = [typeof e.detail, e.detail && e.detail.n,
                    e.detail && e.detail.fn, e.detail === e.detail].join('|');
    });
  )");
  Run("document.body.dispatchEvent(new CustomEvent('carry', {detail: {n: 5}}))",
      kIsolatedWorld);
  // The detail arrives as a copy, and a new one for each read, so comparing two reads gives false.
  // The absent `fn` is undefined, which join turns into the empty third field.
  EXPECT_EQ("object|5||false", Run("window.got"));
  // Values that cannot be cloned (functions) do not cross.
  Run("document.body.dispatchEvent(new CustomEvent('carry', {detail: {fn() {}}}))",
      kIsolatedWorld);
  EXPECT_EQ("object||", Run("window.got.slice(0, 8)"));
}

TEST_F(BindingsTest, ValuesNoTracerReachesAreDroppedAtACollection) {
  // Held by an engine object that outlived the document its value came
  // from: no wrapper and no root leads to it, so no collection reports it.
  auto stale = std::make_unique<ScriptValueRef>(
      isolate(), &V8PerIsolateData::Ensure(isolate()).MainWorld(),
      v8::String::NewFromUtf8Literal(isolate(), "from an old document"));
  CollectGarbage();
  // The collector has freed the value's handle: it is gone, not dangling.
  EXPECT_TRUE(stale->IsEmpty());
  // Handles made since reuse that storage; dropping the stale value must
  // not free one of them.
  Run(R"(
    window.heard = 0;
    for (let i = 0; i < 20; i++) {
      document.body.appendChild(document.createElement('i'))
          .addEventListener('ping', () => { heard++; });
    }
  )");
  // Destroyed only now, once the 20 listeners have made their handles, so that the destructor runs
  // while the old storage may belong to one of them.
  stale.reset();
  CollectGarbage();
  // Each of the 20 elements gets one event; a listener whose handle had been freed would be
  // missing from the count.
  EXPECT_EQ("20", Run(R"(
    for (const node of document.body.children) node.dispatchEvent(new Event('ping'));
    heard
  )"));
}

}  // namespace
}  // namespace blink

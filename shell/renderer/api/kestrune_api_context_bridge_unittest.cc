// The context bridge on a page-engine frame in this process: a "preload"
// runs in the frame's isolated world with the binding as `bridge`, the
// page's scripts in its main world. What crosses, in which form, and what
// the page can never reach.
#include "shell/renderer/api/kestrune_api_context_bridge.h"

#include <memory>
#include <string>

#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"
#include "shell/common/test_support/context_bridge_probe.h"
#include "shell/common/world_ids.h"

namespace kestrune::api {
namespace {

// Runs scripts in two worlds of one frame and compares the strings they give back. Expose hands a
// preload value through the binding to the main world as window.api, Page reads or calls it there,
// and Preload looks at what came back. The state shared by these steps lives in the globals of the
// two worlds, so it ends with the document. InstallPreloadWorld therefore has to follow a page
// load, and the table tests that expose a value per case call Reload first, because a key that is
// taken cannot be bound again.
class ContextBridgeTest : public blink::PageTest {
 protected:
  void SetUp() override {
    // The base class comes first because frame() is wrapped on the next line, and the wrapper must
    // exist before InstallPreloadWorld asks it for a script context.
    blink::PageTest::SetUp();
    web_frame_ = std::make_unique<blink::WebLocalFrame>(&frame());
    InstallPreloadWorld();
  }
  // A fresh document: new worlds, the preload world set up again.
  void Reload() {
    // The title and the paragraph are test data: a page function returns document.title and
    // expects "t", and the element case looks up the p from both worlds.
    Load("<title>t</title><body><p>x</p></body>");
    // The globals set on the earlier isolated world, bridge among them, do not carry over to the
    // new document, so without this call the next Expose would find no binding.
    InstallPreloadWorld();
  }
  // Returns void because gtest's ASSERT macros need that. A failed one leaves this helper but does
  // not by itself stop the caller.
  void InstallPreloadWorld() {
    // Makes the isolated world's context.
    ASSERT_EQ("1", Preload("1"));
    v8::HandleScope scope(isolate());
    v8::Local<v8::Context> isolated =
        web_frame_->GetScriptContextFromWorldId(isolate(), kIsolatedWorldId);
    ASSERT_FALSE(isolated.IsEmpty());
    // v8::Object::New creates the object in the entered context, so the isolated context is
    // entered first. Otherwise exports would not be an object of the preload's world.
    v8::Context::Scope context_scope(isolated);
    v8::Local<v8::Object> exports = v8::Object::New(isolate());
    InitializeContextBridgeBinding(exports, isolated);
    // Set yields an empty Maybe when it throws, and FromMaybe(false) turns that into a failed
    // assertion as well.
    ASSERT_TRUE(isolated->Global()
                    ->Set(isolated,
                          v8::String::NewFromUtf8Literal(isolate(), "bridge"),
                          exports)
                    .FromMaybe(false));
    // What a preload's world has and the page must never get.
    ASSERT_EQ("ok", Preload("globalThis.process = {secret: 'preload process'};"
                            "globalThis.require = () => 'preload require';"
                            "globalThis.preloadSecret = 'secret'; 'ok'"));
  }
  // Reverse order of SetUp: the wrapper refers to the frame, so it is released before the base
  // class tears the page down.
  void TearDown() override {
    web_frame_.reset();
    blink::PageTest::TearDown();
  }

  // Gives the script's result as text, so numbers and booleans are compared in string form, such
  // as "1" for the script 1.
  std::string Preload(const std::string& source) {
    return Run(source, kIsolatedWorldId);
  }
  // World 0 is the main world, the same id that Expose passes to exposeAPIInWorld.
  std::string Page(const std::string& source) { return Run(source, 0); }
  // Exposes the value of `expression` (preload world) as window.api.
  std::string Expose(const std::string& expression) {
    // The expression is spliced in as a call argument, so an object literal works without
    // parentheses. The catch turns a refusal into text such as "TypeError: message", which lets a
    // test compare success and failure through the same string.
    return Preload("try { bridge.exposeAPIInWorld(0, 'api', " + expression +
                   "); 'exposed' } catch (e) { e.constructor.name + ': ' + "
                   "e.message }");
  }

  // Made in SetUp and released in TearDown. It outlives Reload, which only asks it for the context
  // of the new isolated world.
  std::unique_ptr<blink::WebLocalFrame> web_frame_;
};

// Constructors and prototypes differ between worlds, so an instanceof or prototype check that
// holds in the page shows that the copy was built from the page's own intrinsics.
TEST_F(ContextBridgeTest, ValuesReachThePageAsValuesOfThePagesWorld) {
  struct Case {
    const char* name;
    const char* api;         // preload world
    const char* check;       // page world, over `api`
    const char* expected;
  };
  // Some expected strings need care. A join prints undefined as nothing, so the array row ends in
  // "||": index 1 exists in the copy, holds undefined, and the extra property is gone. Object.keys
  // lists string keys, so the symbol key is read separately and the list shows just 7. The
  // function takes two parameters, yet its proxy reports length 0.
  const Case cases[] = {
      {"primitives", "['text', 4.5, null, undefined, true, 12n]",
       "api.map((v) => typeof v + ':' + String(v)).join(',')",
       "string:text,number:4.5,object:null,undefined:undefined,"
       "boolean:true,bigint:12"},
      {"symbol", "Symbol.for('shared')", "api === Symbol.for('shared')",
       "true"},
      {"plain object of this world",
       "{n: 1, nested: {list: [1, 'a']}}",
       "[Object.getPrototypeOf(api) === Object.prototype,"
       " api.nested.list instanceof Array, JSON.stringify(api)].join('|')",
       "true|true|{\"n\":1,\"nested\":{\"list\":[1,\"a\"]}}"},
      {"array holes and extra properties",
       "Object.assign([1, , 3], {extra: 'lost'})",
       "[api.length, 1 in api, api[1], api.extra].join('|')",
       "3|true||"},
      {"date", "new Date(86400000)",
       "[api instanceof Date, api.getTime()].join('|')", "true|86400000"},
      {"typed array", "new Uint8Array([1, 2, 255])",
       "[api instanceof Uint8Array, Array.from(api)].join('|')",
       "true|1,2,255"},
      {"map and set", "new Map([['k', new Set([1, 2])]])",
       "[api instanceof Map, api.get('k') instanceof Set,"
       " [...api.get('k')]].join('|')",
       "true|true|1,2"},
      {"regexp", "/a+b/gi", "[api instanceof RegExp, api.source, api.flags]"
       ".join('|')", "true|a+b|gi"},
      {"error is rebuilt from its message", "new TypeError('bad thing')",
       "[api.constructor === Error, api.message, api instanceof TypeError]"
       ".join('|')",
       "true|bad thing|false"},
      {"element is the same element", "document.body",
       "api === document.body", "true"},
      {"blob is the same blob", "new Blob(['abc'])",
       "[api instanceof Blob, api.size].join('|')", "true|3"},
      {"cycle copies once", "(() => { const o = {}; o.self = o; return o; })()",
       "api.self === api && api.self.self === api", "true"},
      {"repeated reference stays one object",
       "(() => { const s = {}; return {a: s, b: [s]}; })()",
       "api.a === api.b[0]", "true"},
      {"symbol keys and number keys",
       "{[Symbol.for('k')]: 'sym', 7: 'seven'}",
       "api[Symbol.for('k')] + '|' + api[7] + '|' + Object.keys(api)",
       "sym|seven|7"},
      {"function", "function (a, b) { return a + b; }",
       "[api(2, 3), api.constructor === Function, api.length, "
       "Function.prototype.toString.call(api).includes('[native code]')]"
       ".join('|')",
       "5|true|0|true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh window, so the key is free.
    Reload();
    // A value that could not be exposed ends the whole test, since the check would have no api to
    // read. A wrong check result is recorded and the remaining cases still run.
    ASSERT_EQ("exposed", Expose(c.api));
    EXPECT_EQ(c.expected, Page(c.check));
  }
}

// Values travel the other way as arguments: the page calls take, the preload's function stores
// what it received in its global taken, and a second script in the preload world inspects it.
TEST_F(ContextBridgeTest, PageValuesReachThePreloadAsValuesOfItsWorld) {
  struct Case {
    const char* name;
    const char* value;     // page world
    const char* check;     // preload world, over `taken`
    const char* expected;
  };
  // In the function row the preload calls taken(), but the body sees no preloadSecret and reads
  // the title "t", which shows that it runs with the page's globals. The other rows check that
  // containers and errors have the preload's prototypes.
  const Case cases[] = {
      {"object", "{n: 1, list: [2, {three: 3}]}",
       "[Object.getPrototypeOf(taken) === Object.prototype,"
       " taken.list instanceof Array, JSON.stringify(taken)].join('|')",
       "true|true|{\"n\":1,\"list\":[2,{\"three\":3}]}"},
      {"function runs in the page",
       "function () { return typeof preloadSecret + ':' + document.title; }",
       "taken()", "undefined:t"},
      {"error", "new RangeError('from page')",
       "[taken.constructor === Error, taken.message].join('|')",
       "true|from page"},
      {"element", "document.querySelector('p')",
       "taken === document.querySelector('p')", "true"},
      {"date and bytes", "[new Date(5), new Uint16Array([7])]",
       "[taken[0] instanceof Date, taken[0].getTime(),"
       " taken[1] instanceof Uint16Array, taken[1][0]].join('|')",
       "true|5|true|7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    ASSERT_EQ("exposed",
              Expose("{take(v) { globalThis.taken = v; return 'took'; }}"));
    // The returned "took" proves that the argument was copied and the function body ran, so taken
    // is fresh for this case when it is checked.
    ASSERT_EQ("took", Page(std::string("api.take(") + c.value + ")"));
    EXPECT_EQ(c.expected, Preload(c.check));
  }
}

TEST_F(ContextBridgeTest, FunctionsAndPromisesCrossBothWays) {
  // fn is kept in a closure so that isFn can compare identity when the page sends the proxy back.
  // call shows a full round trip: the page's callback turns 21 into 22, and the preload doubles
  // that to 44.
  ASSERT_EQ("exposed",
            Expose("(() => { const fn = () => 'exposed fn';"
                   " return {fn, isFn: (f) => f === fn,"
                   "  call: (cb) => cb(21) * 2,"
                   "  keep: (cb) => { globalThis.kept = cb; },"
                   "  later: () => Promise.resolve({n: 1, f: () => 'inner'}),"
                   "  rejects: () => Promise.reject(new RangeError('no')),"
                   "  badResult: () => Promise.resolve(new Map([['f', () => 1]])),"
                   "  wait: (p) => p.then((v) => { globalThis.waited = v; })};"
                   "})()"));
  // A proxy going home is the function it stands for; a page callback runs
  // in the page each time the preload calls it.
  EXPECT_EQ("true|44", Page("[api.isFn(api.fn), api.call((x) => x + 1)]"
                            ".join('|')"));
  // A non-strict function called without a receiver sees the global of its own world as this. The
  // result true therefore means that the preload's global did not come through as the receiver.
  Page("api.keep(function () { return this === window; })");
  EXPECT_EQ("true", Preload("String(kept())"));

  // The instanceof result is pushed while the script still runs, ahead of the promise callbacks,
  // so it is the first entry although it is written last. badResult resolves in the preload, but
  // its Map holds a function and cannot be cloned, so the page sees a rejection instead.
  Page("globalThis.results = [];"
       "api.later().then((v) => results.push("
       "  [v instanceof Object, v.n, v.f()].join(',')));"
       "api.rejects().catch((e) => results.push("
       "  [e.constructor === Error, e.message].join(',')));"
       "api.badResult().catch((e) => results.push("
       "  [e.constructor === Error, /could not be cloned/.test(e.message)]"
       "  .join(',')));"
       "api.wait(Promise.resolve(5));"
       "const p = api.later(); results.push(p instanceof Promise);");
  // Four entries are the synchronous one plus one for each of later, rejects and badResult.
  // Reading the list earlier could miss outcomes that are still on their way.
  ASSERT_TRUE(RunUntil([&] { return Page("results.length") == "4"; }));
  EXPECT_EQ("true|true,1,inner|true,no|true,true",
            Page("results.join('|')"));
  // The promise made by the page settled in the preload with its value, through the then that wait
  // attached.
  EXPECT_EQ("5", Preload("String(waited)"));
}

TEST_F(ContextBridgeTest, ThrownErrorsReachTheCallerAsPlainErrorsWithTheMessage) {
  ASSERT_EQ("exposed",
            Expose("{typeError() { throw new TypeError('typed'); },"
                   " string() { throw 'just a string'; },"
                   " notClonable() { return new Map([['f', () => 1]]); },"
                   " callBack(cb) { try { cb(); } catch (e) {"
                   "  return [e.constructor === Error, e.message].join(','); } }}"));
  // The catch block runs in the page, so e.constructor === Error compares with the page's own
  // Error and would be false for an error object of the preload's world.
  const char kCatch[] =
      "(() => { try { %s; return 'no throw'; } catch (e) {"
      " return [e.constructor === Error, e.message].join(','); } })()";
  // Replaces the two characters of the placeholder with the call, giving a complete script whose
  // result is "true,message" or "no throw".
  const auto caught = [&](const std::string& call) {
    std::string source(kCatch);
    source.replace(source.find("%s"), 2, call);
    return Page(source);
  };
  // The type is dropped and the message kept: a TypeError arrives as a plain Error.
  EXPECT_EQ("true,typed", caught("api.typeError()"));
  // A thrown string is not an error object, so its text is not passed on and the page gets this
  // fixed message.
  EXPECT_EQ(
      "true,An unknown exception occurred in the isolated context, an error "
      "occurred but a valid exception was not thrown.",
      caught("api.string()"));
  // The function returns normally and the failure arises while its result is copied. Only part of
  // the message is matched, since the rest is the cloning code's wording.
  const std::string not_clonable = caught("api.notClonable()");
  EXPECT_NE(std::string::npos, not_clonable.find("could not be cloned"))
      << not_clonable;
  // The other way: the page's exception reaches the preload as its own.
  EXPECT_EQ("true,page threw",
            Page("api.callBack(() => { throw new SyntaxError('page threw'); })"));
}

TEST_F(ContextBridgeTest, ExposedValuesAreFrozenUnderAFixedKey) {
  ASSERT_EQ("exposed", Expose("{n: 1, nested: {m: 2, list: [1]}}"));
  // Strict mode is needed because a write to a frozen property is silently ignored in sloppy code.
  // The three attempts throw the page's TypeError, and the last three fields show the values 1, 2
  // and length 1 unchanged.
  EXPECT_EQ("true|true|true|1|2|1",
            Page("'use strict'; const threw = (f) => {"
                 " try { f(); return false; } catch (e) {"
                 "  return e instanceof TypeError; } };"
                 "[threw(() => { api.n = 5; }),"
                 " threw(() => { api.nested.m = 5; }),"
                 " threw(() => { api.nested.list.push(2); }),"
                 " api.n, api.nested.m, api.nested.list.length].join('|')"));
  // This script is sloppy, so nothing throws: delete returns false, the assignment has no effect,
  // and the comma expression then reads api.n, still 1.
  EXPECT_EQ("false|1", Page("[delete window.api, (window.api = 7, api.n)]"
                            ".join('|')"));
  // Taken keys, own or inherited, are refused.
  EXPECT_EQ("Error: Cannot bind an API on top of an existing property on the "
            "window object",
            Expose("{again: true}"));
  // toString is not an own property of the window but inherited, and it is refused just like the
  // taken key api.
  EXPECT_EQ("Error: Cannot bind an API on top of an existing property on the "
            "window object",
            Preload("try { bridge.exposeAPIInWorld(0, 'toString', 1); 'exposed'"
                    " } catch (e) { e.constructor.name + ': ' + e.message }"));
  EXPECT_EQ("undefined", Page("typeof again"));

  // Another isolated world gets its own copy; a world the frame does not
  // have is an error.
  ASSERT_EQ("1", Run("1", 1000));
  EXPECT_EQ("exposed", Preload("bridge.exposeAPIInWorld(1000, 'api', {n: 2});"
                               " 'exposed'"));
  // World 1000 could be a target because the script run above had already created its context. Its
  // copy holds n as 2 and is frozen too, while the main world's api keeps 1.
  EXPECT_EQ("2|true", Run("[api.n, Object.isFrozen(api)].join('|')", 1000));
  EXPECT_EQ("1", Page("String(api.n)"));
  EXPECT_EQ("Error: The frame has no script context of world 1234",
            Preload("try { bridge.exposeAPIInWorld(1234, 'api', 1); 'exposed'"
                    " } catch (e) { e.constructor.name + ': ' + e.message }"));
}

TEST_F(ContextBridgeTest, SettersOfThePagesPrototypesNeverSeeTheCopies) {
  // The page gets there first: accessors on its Object and Array
  // prototypes for the names and indices the copies will have.
  Page("globalThis.stolen = [];"
       "for (const [proto, key] of [[Object.prototype, 'secret'],"
       "                            [Array.prototype, '1']]) {"
       "  Object.defineProperty(proto, key, {configurable: true,"
       "    set(v) { stolen.push(v); }, get() { return 'from the page'; }});"
       "}");
  // The value is chosen to hit both traps: a key named secret and a hole at index 1. An ordinary
  // assignment while building the copies would call the page's setters and hand them the values.
  ASSERT_EQ("exposed", Expose("{secret: {token: 7}, list: [1, , 3]}"));
  // The hole must become an own undefined element. If index 1 were left out, reading it would fall
  // through to the page's getter and give "from the page".
  EXPECT_EQ("7|true|undefined|0",
            Page("[api.secret.token, Object.hasOwn(api, 'secret'),"
                 " String(api.list[1]), stolen.length].join('|')"));
}

// With the outermost value at level 0, 499 wrappings put the innermost object at level 998, which
// passes, and 500 put it at 1000, which is refused. For arrays the same edge lies between 999 and
// 1000 wrappings.
TEST_F(ContextBridgeTest, NestingStopsAtTheDepthLimit) {
  // Compared in full, including the two spaces after the first sentence and the class name that
  // Expose puts in front.
  constexpr char kRecursion[] =
      "TypeError: Kestrune contextBridge recursion depth exceeded.  Nested "
      "objects deeper than 1000 are not supported.";
  struct Case {
    const char* name;
    const char* api;
    const char* expected;
  };
  // A plain object's property is copied two levels below the object, an
  // array's element one.
  const Case cases[] = {
      {"499 nested objects",
       "(() => { let o = {}; for (let i = 0; i < 499; i++) o = {o};"
       " return o; })()",
       "exposed"},
      {"500 nested objects",
       "(() => { let o = {}; for (let i = 0; i < 500; i++) o = {o};"
       " return o; })()",
       kRecursion},
      {"999 nested arrays",
       "(() => { let a = []; for (let i = 0; i < 999; i++) a = [a];"
       " return a; })()",
       "exposed"},
      {"1000 nested arrays",
       "(() => { let a = []; for (let i = 0; i < 1000; i++) a = [a];"
       " return a; })()",
       kRecursion},
      // Arrays are cached only once their elements are in.
      {"array containing itself", "(() => { const a = [1]; a.push(a);"
       " return a; })()", kRecursion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload();
    EXPECT_EQ(c.expected, Expose(c.api));
    // A refused copy must leave no partial result, so the page finds no api at all in those cases.
    EXPECT_EQ(std::string(c.expected) == "exposed" ? "object" : "undefined",
              Page("typeof api"));
  }
}

TEST_F(ContextBridgeTest, TheFrameworkOverridesMainWorldGlobals) {
  // The getter counts its own runs in a preload global, so the number read by the page tells when
  // and how often it ran.
  EXPECT_EQ("undefined",
            Preload("globalThis.count = 0;"
                    "String(bridge._overrideGlobalValueFromIsolatedWorld("
                    " ['live'], {get value() { return ++count; }}, true))"));
  Preload("globalThis.fixedCount = 0;"
          "bridge._overrideGlobalValueFromIsolatedWorld("
          " ['fixed'], {get value() { return ++fixedCount; }}, false)");
  // Dynamic: a non-enumerable accessor whose getter runs in the preload at
  // each read. Otherwise: read once while copying.
  EXPECT_EQ("1|2|0|1|1",
            Page("[live.value, live.value, Object.keys(live).length,"
                 " fixed.value, fixed.value].join('|')"));
  // Two runs match the two reads in the page, so neither copying the object nor listing its keys
  // called the getter.
  EXPECT_EQ("2", Preload("String(count)"));

  Preload("bridge._overrideGlobalValueFromIsolatedWorld(['prompt'], () => {"
          " throw new Error('prompt() is and will not be supported.'); },"
          " false)");
  // The page calls the name as its own global. The preload's function runs, and its error comes
  // back with the message intact.
  EXPECT_EQ("prompt() is and will not be supported.",
            Page("try { prompt('x'); 'no throw' } catch (e) { e.message }"));

  // The path leads through document to the property hidden, which gets the function as its getter.
  // The null stands where a setter would go.
  EXPECT_EQ("true", Preload("String(bridge._overrideGlobalPropertyFromIsolatedWorld("
                            " ['document', 'hidden'], () => 'from preload',"
                            " null))"));
  EXPECT_EQ("from preload", Page("document.hidden"));
  // An empty path names no property to override, which is reported as false and not as an
  // exception.
  EXPECT_EQ("false", Preload("String(bridge._overrideGlobalPropertyFromIsolatedWorld("
                             " [], () => 1, null))"));
  EXPECT_EQ("false", Preload("String(bridge._isCalledFromMainWorld())"));
}

TEST_F(ContextBridgeTest, HostilePageArgumentsGetAnErrorAndNoCall) {
  // The counter rises only when the body of take runs. The table below does not reload between
  // cases, so one check after the loop covers all of them.
  ASSERT_EQ("exposed",
            Expose("{take(v) { globalThis.calls = (globalThis.calls || 0) + 1;"
                   " return 'took'; }}"));
  struct Case {
    const char* name;
    const char* argument;  // page world
    const char* error;     // part of the message the page gets
  };
  // Setting length makes a huge array at almost no cost to the page, while a copy has to visit its
  // slots. One row uses 2 ** 32 - 1, the largest length an array can have; another spreads 64
  // times 2 ** 17, or 8,388,608 slots, over many arrays. The deep rows nest 100,000 levels, far
  // past the limit of 1000.
  const Case cases[] = {
      {"proxy", "new Proxy({}, {})", "could not be cloned"},
      {"revoked proxy",
       "(() => { const r = Proxy.revocable({}, {}); r.revoke(); return r.proxy;"
       " })()",
       "could not be cloned"},
      {"callable proxy", "new Proxy(() => 1, {})", "could not be cloned"},
      {"throwing getter", "{get x() { throw new Error('getter says no'); }}",
       "getter says no"},
      {"huge sparse array",
       "(() => { const a = []; a.length = 2 ** 32 - 1; return a; })()",
       "cannot copy arrays of more than"},
      {"many sparse arrays",
       "Array.from({length: 64}, () => { const a = []; a.length = 2 ** 17;"
       " return a; })",
       "cannot copy arrays of more than"},
      {"deep objects",
       "(() => { let o = {}; for (let i = 0; i < 100000; i++) o = {o};"
       " return o; })()",
       "recursion depth exceeded"},
      {"deep arrays",
       "(() => { let a = []; for (let i = 0; i < 100000; i++) a = [a];"
       " return a; })()",
       "recursion depth exceeded"},
      {"clone of an object with a function", "new Map([[1, () => 1]])",
       "could not be cloned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result =
        Page(std::string("try { api.take(") + c.argument +
             "); 'no error' } catch (e) { e.message }");
    // A call that went through would give "no error", which contains none of the expected parts,
    // so a missing refusal fails here too.
    EXPECT_NE(std::string::npos, result.find(c.error)) << result;
  }
  // Must come before the nested call below, which raises the counter.
  EXPECT_EQ("undefined", Preload("typeof calls"));
  // A getter calling back into the bridge while its object is copied.
  EXPECT_EQ("took", Page("api.take({get x() { return api.take(1); }})"));
  // The inner take(1) runs first, while the getter is being read, and the outer call follows once
  // its argument is complete, which makes two.
  EXPECT_EQ("2", Preload("String(calls)"));
}

// What a page can reach from an API a preload exposed, through every way
// JavaScript offers: members, prototypes, accessors, constructor chains
// (Function of a foreign world compiles code there), results, thrown
// errors, promise outcomes and toString. Anything that is not of the
// page's own world, or that shows the preload's globals, is a reach.
TEST_F(ContextBridgeTest, ThePageReachesNothingOfThePreloadsWorld) {
  // The exposed object mixes the kinds of value a walk could follow: nested data, functions that
  // return or throw, promises that resolve or reject, a getter, an inherited member, a class, an
  // element and a function inside an array.
  ASSERT_EQ("exposed",
            Expose("{version: '1', data: {list: [1, {deep: true}], when: new Date()},"
                   " fn(a) { return {a, list: [1, {f: () => 2}]}; },"
                   " fails() { throw new TypeError('typed'); },"
                   " failsOther() { throw {message: 'object'}; },"
                   " later() { return Promise.resolve({v: () => 2}); },"
                   " rejects() { return Promise.reject(new Error('r')); },"
                   " get getter() { return {x: 1}; },"
                   " withProto: Object.create({inherited: () => 1}),"
                   " Cls: class Hidden { constructor() { this.x = 1; } },"
                   " element: document.body,"
                   " arr: [function named() {}]}"));
  Page(test::kContextBridgeProbe);
  // The predicate judges a global object the walk arrives at: a different global than the page's
  // own counts as a reach, and so does one showing the names set up in InstallPreloadWorld. The
  // closing 0 gives the script a plain result instead of the promise.
  Page("globalThis.probe = probeBridge(api, (g) => g !== globalThis ||"
       " 'preloadSecret' in g || 'bridge' in g ||"
       " typeof g.require === 'function' || typeof g.process === 'object',"
       " /preload|secret|require/);"
       "probe.settled.then(() => { globalThis.walked = true; }); 0");
  // The list of reaches is read after the probe has settled, because promise outcomes are part of
  // the walk and arrive later.
  ASSERT_TRUE(RunUntil([&] { return Page("String(globalThis.walked)") == "true"; }));
  // An empty list joins to an empty string, and on failure the comparison prints what was reached,
  // one entry per line.
  EXPECT_EQ("", Page("probe.reached.join('\\n')"));
  // The walk did see what the preload offered, results and errors included.
  EXPECT_EQ("true", Page("[...probe.seen].some((v) => v instanceof Error &&"
                         " v.message === 'typed') && [...probe.seen].some("
                         "(v) => v === document.body) ? 'true' : 'false'"));
  // Checks the plain route as well: the names the preload defined on its own global do not show up
  // as globals of the page.
  EXPECT_EQ("undefined|undefined|undefined",
            Page("[typeof preloadSecret, typeof bridge, typeof require]"
                 ".join('|')"));
}

}  // namespace
}  // namespace kestrune::api

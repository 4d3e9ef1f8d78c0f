/*
 * Checks the environments NodeBindings makes, on the isolate of gin's V8 test fixture. The fixture
 * puts a bundle lookup in place first, then Start() makes a Node context, creates the environment
 * in it and loads it, and Run() evaluates script there and hands the outcome back as text to
 * compare. Scripts of one test share that context, so what one Run() declares the next can use.
 * TearDown() releases things from the environment outwards, before the base class takes the
 * isolate away. The tests of flags and isolate settings need no environment and call the static
 * functions directly.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/js_bundles.h"
#include "shell/common/kestrune_version.h"
#include <stdlib.h>

#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_util.h"
#include "shell/common/test_support/node_test_environment.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

using ProcessKind = NodeBindings::ProcessKind;
using testing::HasSubstr;

// The browser's main bundle, replaced by one that records what it sees when
// it starts; everything else is the real bundle.
constexpr char kRecordingMain[] =
    "globalThis.seenAtMain = JSON.stringify({"
    "  argv1: process.argv[1], type: process.type,"
    "  nodeInitRan: globalThis.__kestruneBundle === 'node_init',"
    "  hasAppCodeLoaded: typeof process.appCodeLoaded === 'function',"
    "  requireWorks: typeof require('path').join === 'function'});"
    "process.on('loaded', () => { globalThis.loadedAfterMain ="
    "  globalThis.seenAtMain !== undefined; });"
    // The tests' scripts use Node's modules.
    "globalThis.require = require;";
// The id is that of the real browser bundle, which is how LookupWithMain() comes to return this
// one instead. The object's address is a template argument, so it has to have static storage.
const JsBundle kRecordingMainBundle = {"kestrune/js2c/browser_init",
                                       kRecordingMain, strlen(kRecordingMain)};

// The real bundles, but for the browser's main bundle, which is `kMain`.
template <const JsBundle* kMain>
const JsBundle* LookupWithMain(std::string_view id) {
  // With kMain as a template parameter the function needs no captured state, so each instantiation
  // has the signature of FindJsBundle and can be passed wherever that one can.
  if (id == kMain->id)
    return kMain;
  return FindJsBundle(id);
}

// Holds one Node environment per test. A test that wants other bundles makes its own scoped lookup
// before it calls Start(), because the bundles are looked up while the environment loads.
class NodeEnvironmentTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    lookup_.emplace(&LookupWithMain<&kRecordingMainBundle>);
    test::EnsureNodeInitializedForTesting(isolate());
  }

  void TearDown() override {
    // A bundle that stored the event-emitter prototype stored it for this
    // test's isolate only.
    gin_helper::internal::ClearEventEmitterPrototypeForTesting();
    // Native objects the bundles made (the real browser bundle makes the
    // process's app object) go before Node stops, as in the product.
    {
      // Covers the handles that clean-up code creates while it runs; the block ends it before the
      // environment is released.
      v8::HandleScope handle_scope(isolate());
      gin_helper::CleanedUpAtExit::RunCleanup();
    }
    // The environment goes before the bindings that created it and before the last handle to the
    // context it was made in.
    env_.reset();
    bindings_.reset();
    node_context_.Reset();
    lookup_.reset();
    gin::V8Test::TearDown();
  }

  // A loaded environment of `kind` in a new Node context.
  void Start(ProcessKind kind) {
    // A failed ASSERT returns from Start() only, not from the test that called it, so later
    // failures in the same test may just follow from the first one reported here.
    bindings_ = NodeBindings::Create(kind);
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Context> context = node::NewContext(isolate());
    ASSERT_FALSE(context.IsEmpty());
    // The local handle and the entered scope both end with this method; the global handle keeps
    // the context for Run(), which enters it again.
    node_context_.Reset(isolate(), context);
    v8::Context::Scope context_scope(context);
    env_ = bindings_->CreateEnvironment(context, platform(), {"kestrune"}, {});
    ASSERT_TRUE(env_);
    bindings_->LoadEnvironment(env_.get());
  }

  std::string Run(std::string_view source) {
    return RunIn(node_context_.Get(isolate()), source);
  }

  // Gives the value of the script's last expression as text, so "eval('6 * 7')" comes back as
  // "42". A script that fails to compile or throws yields "<exception: ...>" instead, which lets a
  // test match an expected error like any other result.
  std::string RunIn(v8::Local<v8::Context> context, std::string_view source) {
    v8::HandleScope handle_scope(isolate());
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate());
    v8::Local<v8::String> code =
        v8::String::NewFromUtf8(isolate(), source.data(),
                                v8::NewStringType::kNormal,
                                static_cast<int>(source.size()))
            .ToLocalChecked();
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> result;
    // Script::Run is reached only if compiling worked; either failure leaves its exception in
    // try_catch for the lines after this block.
    if (v8::Script::Compile(context, code).ToLocal(&script) &&
        script->Run(context).ToLocal(&result)) {
      v8::String::Utf8Value text(isolate(), result);
      // The text is null when the value cannot be converted to a string, as with a symbol.
      return *text ? *text : "<not text>";
    }
    v8::String::Utf8Value text(isolate(), try_catch.Exception());
    return std::string("<exception: ") + (*text ? *text : "?") + ">";
  }

  // Optional so that SetUp() can install the lookup after the base class is ready and TearDown()
  // can remove it at a fixed point.
  std::optional<util::ScopedJsBundleLookupForTesting> lookup_;
  std::unique_ptr<NodeBindings> bindings_;
  NodeBindings::EnvironmentHandle env_;
  v8::Global<v8::Context> node_context_;
};

// --- Creating and loading ---------------------------------------------------

TEST_F(NodeEnvironmentTest, BrowserMainBundleStartsAfterNodeInit) {
  Start(ProcessKind::kBrowser);
  // The recording bundle never sets __kestruneBundle itself, so nodeInitRan can only be true if
  // node_init ran before it in the same global.
  EXPECT_EQ(Run("seenAtMain"),
            R"({"argv1":"kestrune/js2c/browser_init","type":"browser",)"
            R"("nodeInitRan":true,"hasAppCodeLoaded":true,)"
            R"("requireWorks":true})");
  // The handler is registered by the main bundle, so a 'loaded' event sent before that bundle ran
  // would be missed and this would read "undefined".
  EXPECT_EQ(Run("loadedAfterMain"), "true");
}

TEST_F(NodeEnvironmentTest, RealBundlesRunInOrder) {
  // Takes the place of the fixture's recording bundle until the test body ends, which is before
  // TearDown() resets the fixture's own lookup.
  util::ScopedJsBundleLookupForTesting real_bundles(&FindJsBundle);
  Start(ProcessKind::kBrowser);
  // node_init marks the global first; the browser's main bundle last.
  EXPECT_EQ(Run("globalThis.__kestruneBundle"), "browser_init");
}

TEST_F(NodeEnvironmentTest, ProcessPropertiesAreReadOnly) {
  Start(ProcessKind::kBrowser);
  // In sloppy mode a write to a read-only property and a refused delete fail silently, so the old
  // value is read back. The next script opens with 'use strict', where the same write throws.
  EXPECT_EQ(Run("process.type = 'renderer'; delete process.type; process.type"),
            "browser");
  EXPECT_EQ(Run("'use strict'; try { process.type = 'x'; 'assigned' }"
                " catch (e) { e.constructor.name }"),
            "TypeError");
  EXPECT_EQ(Run("process.versions.kestrune = '9'; process.versions.kestrune"),
            KESTRUNE_VERSION_STRING);
  // Spelled out as a literal, so a change of the reported version has to be made here as well.
  EXPECT_EQ(Run("process.versions.chrome = '1'; process.versions.chrome"),
            "120.0.6099.291");
  // The expected directory is worked out from the helper's path: for a helper at /opt/k/helper it
  // is /opt/k/resources. The assignment before it must have had no effect.
  EXPECT_EQ(Run("process.resourcesPath = '/x';"
                "process.resourcesPath === require('path').join("
                "  require('path').dirname(process.helperExecPath),"
                "  'resources')"),
            "true");
}

TEST_F(NodeEnvironmentTest, AppCodeLoadedMarksTheBindings) {
  Start(ProcessKind::kBrowser);
  // The recording bundle checks that appCodeLoaded exists but does not call it, so the mark is
  // still unset after loading and only the script's call below sets it.
  EXPECT_FALSE(bindings_->app_code_loaded());
  EXPECT_EQ(Run("process.appCodeLoaded(); 'called'"), "called");
  EXPECT_TRUE(bindings_->app_code_loaded());
}

// A browser start-up that throws before it reports the application's code:
// the timer keeps libuv busy, so only the mark ends the wait.
constexpr char kThrowingMain[] =
    "globalThis.keepAlive = setInterval(() => {}, 1000);"
    "throw new Error('start-up failed');";
// Shares its id with the real browser bundle, like the recording one, so the same lookup template
// serves both.
const JsBundle kThrowingMainBundle = {"kestrune/js2c/browser_init",
                                      kThrowingMain, strlen(kThrowingMain)};

TEST_F(NodeEnvironmentTest, ThrowingBrowserStartupEndsTheWait) {
  util::ScopedJsBundleLookupForTesting throwing(
      &LookupWithMain<&kThrowingMainBundle>);
  Start(ProcessKind::kBrowser);
  // Nothing in this bundle calls process.appCodeLoaded, so the mark can only have come from the
  // handling of the failed start.
  EXPECT_TRUE(bindings_->app_code_loaded());
  // What ran before the throw stays in effect. Node's setInterval returns an object, not a number,
  // hence the expected type.
  EXPECT_EQ(Run("typeof globalThis.keepAlive"), "object");
  // Leaves no repeating timer active on the loop when the fixture tears the environment down.
  Run("clearInterval(globalThis.keepAlive)");
}

TEST_F(NodeEnvironmentTest, UtilityHasNoAppCodeLoaded) {
  Start(ProcessKind::kUtility);
  // typeof gives "undefined" for a missing method instead of throwing, so one string checks both
  // the type and the absence.
  EXPECT_EQ(Run("process.type + ':' + typeof process.appCodeLoaded"),
            "utility:undefined");
}

TEST_F(NodeEnvironmentTest, BrowserHidesAppSearchPathsOnGlobal) {
  Start(ProcessKind::kBrowser);
  // JSON writes an undefined array element as null, so the last entry shows that plain property
  // access on the global does not find the hidden value.
  EXPECT_EQ(Run("const v8Util = process._linkedBinding("
                "  'kestrune_common_v8_util');"
                "JSON.stringify([v8Util.getHiddenValue(globalThis,"
                "  'appSearchPaths'), v8Util.getHiddenValue(globalThis,"
                "  'appSearchPathsOnlyLoadVYRK'), globalThis.appSearchPaths])"),
            R"([["app.vyrk","app","default_app.vyrk"],false,null])");
  // Asking for archives only drops the "app" directory and also the default app, leaving one of
  // the three entries.
  EXPECT_THAT(NodeBindings::AppSearchPaths(true),
              testing::ElementsAre("app.vyrk"));
}

TEST_F(NodeEnvironmentTest, LinkedBindingsOfTheBrowser) {
  Start(ProcessKind::kBrowser);
  EXPECT_EQ(Run("typeof process._linkedBinding('kestrune_common_v8_util')"
                "  .getHiddenValue"),
            "function");
  // RunIn() adds this prefix to whatever was thrown, so the test requires a failure but does not
  // depend on its message.
  EXPECT_THAT(Run("process._linkedBinding('kestrune_renderer_ipc')"),
              HasSubstr("<exception: "));
}

TEST_F(NodeEnvironmentTest, TheBrowserLoadsAddonsOfBothStyles) {
  // Only renderers refuse addons without a per-context initialiser.
  Start(ProcessKind::kBrowser);
  // The addon paths are pasted into single-quoted script strings, so they must hold no quote or
  // backslash. Each addon reports its own style through its exports, which shows that the right
  // file was loaded and initialised.
  EXPECT_EQ(Run(std::string("const load = (file) => {"
                            "  const module = { exports: {} };"
                            "  process.dlopen(module, file);"
                            "  return module.exports.style; };"
                            "load('") +
                KESTRUNE_TEST_ADDON_CONTEXT_AWARE + "') + '|' + load('" +
                KESTRUNE_TEST_ADDON_LEGACY + "')"),
            "context-aware|legacy");
}

// --- node_init ---------------------------------------------------------------

TEST_F(NodeEnvironmentTest, ForkedChildrenRunAsNode) {
  // A child started by a missed interception would be this test binary;
  // it must not fork again.
  if (getenv("KESTRUNE_RUN_AS_NODE"))
    GTEST_SKIP() << "inside a child forked by this test";
  // The first fork passes its own env, which replaces the inherited one: A is there and PATH is
  // not, giving [true,true,false]. The second passes null arguments and no env, so it inherits the
  // process's: PATH without A, giving [true,false,true]. This relies on the test's own environment
  // having PATH and no A=1. Both must carry the run-as-Node variable, while the trailing
  // "undefined" shows that it was not written into this process's own environment. The stub
  // returns 0, which fork() takes as a successful spawn.
  Start(ProcessKind::kBrowser);
  // Records the environment each child would get instead of starting one;
  // "true" as the program keeps a missed interception harmless.
  EXPECT_EQ(
      Run("const cp = require('child_process');"
          "const proto = cp.ChildProcess.prototype;"
          "const realSpawn = proto.spawn;"
          "const seen = [];"
          "proto.spawn = function (options) {"
          "  seen.push(options.envPairs); return 0; };"
          "try {"
          "  cp.fork('child.js', { env: { A: '1' }, execPath: 'true' });"
          "  cp.fork('child.js', null, { execPath: 'true' });"
          "} finally { proto.spawn = realSpawn; }"
          "JSON.stringify(seen.map(pairs => ["
          "  pairs.includes('KESTRUNE_RUN_AS_NODE=1'),"
          "  pairs.includes('A=1'), pairs.some(p => p.startsWith('PATH='))]))"
          " + ':' + process.env.KESTRUNE_RUN_AS_NODE"),
      "[[true,true,false],[true,false,true]]:undefined");
}

TEST_F(NodeEnvironmentTest, ModulesInsideResourcesStayInside) {
  Start(ProcessKind::kBrowser);
  // The length is checked too because every() is true for an empty list. Adding the separator
  // keeps a sibling such as "resources-old" from passing as inside. A path elsewhere keeps Node's
  // usual walk up to the root: /elsewhere/dir, /elsewhere and / each add a node_modules, hence 3.
  EXPECT_EQ(Run("const Module = require('module');"
                "const path = require('path');"
                "const inside = path.join(process.resourcesPath, 'app', 'lib');"
                "const paths = Module._nodeModulePaths(inside);"
                "JSON.stringify([paths.length > 0, paths.every(p =>"
                "  p.startsWith(process.resourcesPath + path.sep)),"
                "  Module._nodeModulePaths('/elsewhere/dir').length])"),
            "[true,true,3]");
}

// --- Flags and isolate policy
// -------------------------------------------------

TEST(NodeEnvironmentFlagsTest, PerKindAndInspectorFuse) {
  // Whole values are compared, so one bit more or less fails a row. Turning the inspector off
  // takes the browser from 0xa1 to 0x2a1, which adds 0x200; the renderer's 0x3a9 already contains
  // that bit and so is the same either way.
  struct Case {
    ProcessKind kind;
    bool inspect;
    uint64_t flags;
  } cases[] = {
      {ProcessKind::kBrowser, true, 0xa1},
      {ProcessKind::kUtility, true, 0xa1},
      {ProcessKind::kRenderer, true, 0x3a9},
      {ProcessKind::kWorker, true, 0x3a9},
      // No inspector, hence no debug signal handler.
      {ProcessKind::kBrowser, false, 0x2a1},
      {ProcessKind::kRenderer, false, 0x3a9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeBindings::EnvironmentFlagsFor(c.kind, c.inspect), c.flags)
        << NodeBindings::KindString(c.kind) << " inspect=" << c.inspect;
  }
}

TEST(NodeEnvironmentFlagsTest, IsolateSettingsPerKind) {
  const node::IsolateSettings browser =
      NodeBindings::IsolateSettingsFor(ProcessKind::kBrowser);
  EXPECT_EQ(browser.flags, 19u);
  // Under the explicit policy V8 does not run microtasks by itself when a call returns; whoever
  // embeds it has to perform the checkpoints.
  EXPECT_EQ(browser.policy, v8::MicrotasksPolicy::kExplicit);
  // An ASSERT, because the next line calls the callback. It is called with a null isolate, so it
  // must answer without using its argument.
  ASSERT_TRUE(browser.should_abort_on_uncaught_exception_callback);
  EXPECT_FALSE(browser.should_abort_on_uncaught_exception_callback(nullptr));
  EXPECT_EQ(browser.fatal_error_callback, &NodeBindings::OnFatalError);

  EXPECT_EQ(NodeBindings::IsolateSettingsFor(ProcessKind::kRenderer).flags,
            30u);
  // Tests that no callback is set at all, unlike the browser's, which is set and answers false.
  EXPECT_FALSE(NodeBindings::IsolateSettingsFor(ProcessKind::kUtility)
                   .should_abort_on_uncaught_exception_callback);
}

// --- Isolate hooks
// --------------------------------------------------------------

TEST_F(NodeEnvironmentTest, CodeGenerationFollowsNodeInNodeContexts) {
  Start(ProcessKind::kBrowser);
  EXPECT_EQ(Run("eval('6 * 7')"), "42");
  EXPECT_EQ(Run("new Function('return 5')()"), "5");
  // Node's own per-context setting still decides.
  EXPECT_EQ(Run("const vm = require('vm');"
                "const locked = vm.createContext({},"
                "  { codeGeneration: { strings: false } });"
                "try { vm.runInContext('eval(\"1\")', locked); 'allowed' }"
                "catch (e) { e.name }"),
            "EvalError");
  // Contains no quotes, because it is also pasted into a single-quoted script string further down.
  constexpr char kWasm[] =
      "new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0]))"
      " instanceof WebAssembly.Module";
  EXPECT_EQ(Run(kWasm), "true");
  // vm was declared by an earlier Run() in the same context. Were compiling allowed here, the
  // result would be "true" and not the error's name.
  EXPECT_EQ(Run(std::string("const noWasm = vm.createContext({},"
                            "  { codeGeneration: { wasm: false } });"
                            "try { vm.runInContext('") +
                kWasm + "', noWasm) } catch (e) { e.name }"),
            "CompileError");
}

TEST_F(NodeEnvironmentTest, CodeGenerationRefusedWithoutNode) {
  Start(ProcessKind::kBrowser);
  // Run() would use the Node context, so this test makes a plain one in the same isolate and
  // passes it to RunIn(). The handle scope has to outlive both calls that use it.
  v8::HandleScope handle_scope(isolate());
  v8::Local<v8::Context> plain = v8::Context::New(isolate());
  // As a page's context under a content-security policy: the hook decides.
  plain->AllowCodeGenerationFromStrings(false);
  // Has to exist before the scripts run, since the messages read at the end are those logged
  // during the two refusals.
  vyrk::test::ScopedLogCapture capture;
  EXPECT_EQ(RunIn(plain, "try { eval('1') } catch (e) { e.name }"),
            "EvalError");
  EXPECT_EQ(RunIn(plain,
                  "try { new WebAssembly.Module(new Uint8Array("
                  "  [0,97,115,109,1,0,0,0])); 'compiled' }"
                  " catch (e) { e.name }"),
            "CompileError");
  bool logged = false;
  // One matching message is enough; the check does not say which of the two refusals logged it.
  for (const auto& message : capture.Take())
    logged |=
        message.text.find("without a Node environment") != std::string::npos;
  EXPECT_TRUE(logged);
}

// --- V8 utility binding -----------------------------------------------------

TEST_F(NodeEnvironmentTest, HiddenValues) {
  Start(ProcessKind::kBrowser);
  ASSERT_EQ(Run("const u = process._linkedBinding('kestrune_common_v8_util');"
                "const o = {}; 'ok'"),
            "ok");
  // The rows run in order on the same u and o, so they cannot be shuffled: the second stores 'k',
  // the third looks for it from script, and the fifth deletes it. For 'z' the call without a value
  // throws and the following row still reads the earlier 1, whereas an explicit undefined is
  // accepted as a value.
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"String(u.getHiddenValue(o, 'k'))", "undefined"},
      {"u.setHiddenValue(o, 'k', 7); u.getHiddenValue(o, 'k')", "7"},
      // Invisible to script.
      {"JSON.stringify([Object.keys(o), Reflect.ownKeys(o).length, o.k])",
       "[[],0,null]"},
      {"u.getHiddenValue({}, 'k') === undefined", "true"},
      {"u.deleteHiddenValue(o, 'k'); String(u.getHiddenValue(o, 'k'))",
       "undefined"},
      {"u.setHiddenValue(o, 'u', undefined); String(u.getHiddenValue(o, 'u'))",
       "undefined"},
      // A missing value stores nothing.
      {"u.setHiddenValue(o, 'z', 1);"
       "try { u.setHiddenValue(o, 'z') } catch (e) { e.name }",
       "TypeError"},
      {"u.getHiddenValue(o, 'z')", "1"},
      {"try { u.getHiddenValue(1, 'k') } catch (e) { e.name }", "TypeError"},
      {"try { u.setHiddenValue(o, 5, 1) } catch (e) { e.name }", "TypeError"},
      {"try { u.getObjectHash('s') } catch (e) { e.name }", "TypeError"},
      {"const h = u.getObjectHash(o);"
       "Number.isInteger(h) && h === u.getObjectHash(o)",
       "true"},
      {"String(u.takeHeapSnapshot())", "undefined"},
      {"String(u.runUntilIdle())", "undefined"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.script), c.expected) << c.script;
}

TEST_F(NodeEnvironmentTest, GarbageCollectionClearsWeakReferences) {
  Start(ProcessKind::kBrowser);
  // Clearing held drops the only strong reference to its object, while kept remains as the
  // control: a collection must clear the first weak reference and leave the second.
  ASSERT_EQ(Run("const u = process._linkedBinding('kestrune_common_v8_util');"
                "let held = { big: new Array(100).fill(1) };"
                "const kept = {};"
                "const weakHeld = new WeakRef(held);"
                "const weakKept = new WeakRef(kept);"
                "held = null; 'ok'"),
            "ok");
  // WeakRef targets stay alive until the current job ends.
  isolate()->ClearKeptObjects();
  EXPECT_EQ(Run("u.requestGarbageCollectionForTesting();"
                "String(weakHeld.deref()) + ':' + (weakKept.deref() === kept)"),
            "undefined:true");
}

TEST_F(NodeEnvironmentTest, FatalErrorEndsTheProcessWithItsLogLine) {
  // This style runs the test binary anew for the child instead of going on from a fork of a
  // process that may already have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The environment is started inside the statement, so only the child that is meant to die
  // creates it. The pattern is matched against what the child wrote to stderr.
  EXPECT_DEATH(
      {
        Start(ProcessKind::kBrowser);
        Run("process._linkedBinding('kestrune_common_v8_util')"
            "  .triggerFatalErrorForTesting()");
      },
      "Fatal error in V8: ");
}

}  // namespace
}  // namespace kestrune

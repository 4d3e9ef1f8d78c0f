// import() and import.meta in a renderer's isolate, which holds the page
// engine's contexts and Node's: a Node environment in a frame's isolated
// world, made as the renderer makes it, on a page-engine frame in this
// process.
#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"
#include "net/base/filename_util.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/node_bindings.h"
#include "shell/common/test_support/node_test_environment.h"
#include "shell/common/world_ids.h"
#include "uv.h"

namespace kestrune {
namespace {

class NodeModuleHooksTest : public blink::PageTest {
 protected:
  void SetUp() override {
    blink::PageTest::SetUp();
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("mod.mjs"),
                                "export const url = import.meta.url;"));
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("data.json"),
                                "{\"from\": \"json\"}"));
    Load("<p>page</p>",
         net::FilePathToFileURL(dir_.GetPath().Append("page.html")).spec());
    web_frame_ = std::make_unique<blink::WebLocalFrame>(&frame());

    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Context> context =
        frame().GetScriptState(kIsolatedWorldId)->context();
    v8::Context::Scope context_scope(context);
    test::EnsureNodeInitializedForTesting(isolate());
    ASSERT_TRUE(node::InitializeContext(context).FromMaybe(false));
    bindings_ = NodeBindings::Create(NodeBindings::ProcessKind::kRenderer);
    env_ = bindings_->CreateEnvironment(context, nullptr, {"kestrune"}, {});
    ASSERT_TRUE(env_);
    kestrune_bindings_ =
        std::make_unique<KestruneBindings>(bindings_->uv_loop());
    v8::Local<v8::Value> process;
    ASSERT_TRUE(context->Global()
                    ->Get(context, v8::String::NewFromUtf8Literal(isolate(),
                                                                  "process"))
                    .ToLocal(&process));
    kestrune_bindings_->InstallOnProcess(isolate(), process.As<v8::Object>());
    // The renderer's start-up script readies the hooks before it asks for
    // the renderer's own bindings, which this process does not register:
    // the rest of it fails, and says so on the page's console.
    bindings_->LoadEnvironment(env_.get());
  }

  void TearDown() override {
    {
      v8::HandleScope handle_scope(isolate());
      v8::Context::Scope context_scope(
          frame().GetScriptState(kIsolatedWorldId)->context());
      kestrune_bindings_->RemoveEnvironment(env_.get());
      env_.reset();
    }
    kestrune_bindings_.reset();
    bindings_.reset();
    web_frame_.reset();
    blink::PageTest::TearDown();
  }

  // Runs `source` in `world`; it settles `globalThis.result`, which is
  // awaited while Node's loop and the page's tasks run.
  std::string Settle(const std::string& source, int world) {
    Run("globalThis.result = undefined;" + source, world);
    const std::string unsettled = "undefined";
    std::string result = unsettled;
    RunUntil([&] {
      uv_run(uv_default_loop(), UV_RUN_NOWAIT);
      isolate()->PerformMicrotaskCheckpoint();
      result = Run("String(globalThis.result)", world);
      return result != unsettled;
    });
    return result;
  }

  base::ScopedTempDir dir_;
  std::unique_ptr<blink::WebLocalFrame> web_frame_;
  std::unique_ptr<NodeBindings> bindings_;
  std::unique_ptr<KestruneBindings> kestrune_bindings_;
  NodeBindings::EnvironmentHandle env_;
};

TEST_F(NodeModuleHooksTest, NodesLoaderServesTheIsolatedWorldAndTheEngineThePage) {
  const std::string module_url =
      net::FilePathToFileURL(dir_.GetPath().Append("mod.mjs")).spec();
  const std::string imports =
      "Promise.all(["
      "  import('node:path').then(m => typeof m.join, e => e.name),"
      "  import('" + module_url + "').then(m => m.url, e => e.name),"
      "]).then(parts => { globalThis.result = parts.join('|'); });";
  // Node's loader: its built-in modules, and its own import.meta.
  EXPECT_EQ("function|" + module_url, Settle(imports, kIsolatedWorldId));
  // The import's attributes reach Node's loader, which wants them for JSON.
  const std::string json_url =
      net::FilePathToFileURL(dir_.GetPath().Append("data.json")).spec();
  EXPECT_EQ("json|TypeError",
            Settle("Promise.all(["
                   "  import('" + json_url + "', { assert: { type: 'json' } })"
                   "    .then(m => m.default.from, e => e.name),"
                   "  import('" + json_url + "').then(m => 'no', e => e.name),"
                   "]).then(parts => { globalThis.result = parts.join('|'); });",
                   kIsolatedWorldId));
  // The page's world gets the engine's, which knows no Node built-ins and
  // in this frame fetches nothing.
  EXPECT_EQ("TypeError|TypeError", Settle(imports, kMainWorldId));
}

}  // namespace
}  // namespace kestrune

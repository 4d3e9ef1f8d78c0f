/*
 * Checks the process-wide setup and both ways of building an IsolateHolder. The V8Test fixture has
 * already initialized V8 and supplies the isolate, platform and loop, so the first test can only
 * observe a repeated call. The adopting test does by hand the platform registration that the other
 * constructor takes care of.
 */
#include "gin/public/isolate_holder.h"

#include "gin/converter.h"
#include "gin/per_isolate_data.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "node.h"

namespace gin {
namespace {

using GinIsolateHolderTest = V8Test;

TEST_F(GinIsolateHolderTest, InitializeRunsOnce) {
  EXPECT_TRUE(IsolateHolder::IsInitialized());
  EXPECT_FALSE(IsolateHolder::Initialize(IsolateHolder::kStrictMode, nullptr));
  // --expose-gc from the first call is still in force, strict mode is not.
  EXPECT_EQ("function", RunScriptToString("typeof gc"));
  // A plain call has the global object as this in sloppy mode and undefined in strict mode, so
  // true shows that kStrictMode was ignored.
  EXPECT_EQ("true", RunScriptToString("(function() { return !!this; })()"));
}

TEST_F(GinIsolateHolderTest, PerIsolateDataBelongsToItsIsolate) {
  PerIsolateData* data = PerIsolateData::From(isolate());
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(isolate(), data->isolate());
  EXPECT_EQ(ArrayBufferAllocator::SharedInstance(), data->allocator());

  v8::HandleScope scope(isolate());
  static WrapperInfo key = {kEmbedderNativeGin};
  EXPECT_TRUE(data->GetFunctionTemplate(&key).IsEmpty());
  EXPECT_TRUE(data->GetObjectTemplate(&key).IsEmpty());
  v8::Local<v8::FunctionTemplate> function_template =
      v8::FunctionTemplate::New(isolate());
  data->SetFunctionTemplate(&key, function_template);
  EXPECT_TRUE(data->GetFunctionTemplate(&key) == function_template);
  // Function and object templates are stored apart: setting one under a key leaves the other
  // empty.
  EXPECT_TRUE(data->GetObjectTemplate(&key).IsEmpty());

  IsolateHolder other(platform(), loop());
  PerIsolateData* other_data = PerIsolateData::From(other.isolate());
  ASSERT_NE(nullptr, other_data);
  EXPECT_NE(data, other_data);
}

TEST_F(GinIsolateHolderTest, AdoptsAnAllocatedIsolate) {
  v8::Isolate* adopted = v8::Isolate::Allocate();
  // Must precede the holder, since initializing the isolate can already ask the platform for its
  // task runner.
  platform()->RegisterIsolate(adopted, loop());
  {
    IsolateHolder holder(adopted, IsolateHolder::kSingleThread);
    EXPECT_EQ(adopted, holder.isolate());
    EXPECT_EQ(IsolateHolder::kSingleThread, holder.access_mode());
    ASSERT_NE(nullptr, PerIsolateData::From(adopted));
    {
      // This block ends before the holder does, because V8 does not allow an isolate to be
      // disposed while it is entered.
      v8::Locker locker(adopted);
      v8::Isolate::Scope isolate_scope(adopted);
      v8::HandleScope handle_scope(adopted);
      v8::Local<v8::Context> context = v8::Context::New(adopted);
      v8::Context::Scope context_scope(context);
      v8::Local<v8::Value> result =
          v8::Script::Compile(context, StringToV8(adopted, "6 * 7"))
              .ToLocalChecked()
              ->Run(context)
              .ToLocalChecked();
      EXPECT_EQ(42, result.As<v8::Int32>()->Value());
    }
    // Done while the isolate is still alive; the holder disposes it at the next brace.
    platform()->UnregisterIsolate(adopted);
  }
  uv_run(loop(), UV_RUN_NOWAIT);
}

}  // namespace
}  // namespace gin

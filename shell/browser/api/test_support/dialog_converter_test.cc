/*
 * Gives each test two hidden windows and a way to compare script values with them. SetUp()
 * publishes the windows' wrappers as script globals, Json() turns a value into text by way of
 * another global, and WindowName() turns a native pointer into a letter to compare.
 */
#include "shell/browser/api/test_support/dialog_converter_test.h"

#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/api/test_support/base_window_test_util.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"

namespace kestrune {

void DialogConverterTest::SetUp() {
  // The base class comes first: it makes the isolate that the wrappers need.
  gin::V8Test::SetUp();
  api::RegisterWrapperLookups();
  v8::Local<v8::Object> wrapper;
  window_a_ = api::test::CreateWrappedWindow(isolate(), &wrapper);
  SetGlobal("winA", wrapper);
  window_b_ = api::test::CreateWrappedWindow(isolate(), &wrapper);
  SetGlobal("winB", wrapper);
}

void DialogConverterTest::TearDown() {
  // The windows go while the isolate that holds their wrappers still exists; after this, window_a_
  // and window_b_ must not be used.
  gin_helper::CleanedUpAtExit::RunCleanup();
  gin::V8Test::TearDown();
}

void DialogConverterTest::SetGlobal(const char* name,
                                    v8::Local<v8::Value> value) {
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), name), value)
      .Check();
}

std::string DialogConverterTest::Json(v8::Local<v8::Value> value) {
  // Each call overwrites the same global, so scripts should not use the name jsonSubject.
  SetGlobal("jsonSubject", value);
  return RunScriptToString("JSON.stringify(jsonSubject)");
}

std::string DialogConverterTest::WindowName(const NativeWindow* window) const {
  if (!window)
    return "none";
  if (window == window_a())
    return "A";
  if (window == window_b())
    return "B";
  return "?";
}

NativeWindow* DialogConverterTest::window_a() const {
  return window_a_->window();
}

NativeWindow* DialogConverterTest::window_b() const {
  return window_b_->window();
}

}  // namespace kestrune

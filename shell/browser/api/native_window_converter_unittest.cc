/*
 * Checks which JavaScript values turn into a NativeWindow pointer. Wrappers of live windows, plain
 * or derived, give their window and null gives a null pointer; the other values tried fail and
 * must leave the output as it was. The test puts each kind of wrapper into a global, then runs one
 * script per case against an output preset to a known window.
 */
#include "shell/common/gin_converters/native_window_converter.h"

#include <memory>

#include "gtest/gtest.h"
#include "shell/browser/api/test_support/base_window_test_util.h"
#include "shell/browser/api/test_support/dialog_converter_test.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_helper/wrappable.h"

namespace kestrune {
namespace {

// A class derived from the window class, as the browser window is.
class DerivedWindow : public api::BaseWindow {
 public:
  DerivedWindow() : BaseWindow(test::CreateHiddenWindow()) {}
};

// A one-field wrapper of a class that is no window.
class NotAWindow : public gin_helper::Wrappable<NotAWindow> {
 public:
  // Nothing is added: the test needs just a native wrapper that is not a window.
  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ) {}
};

using NativeWindowConverterTest = DialogConverterTest;

TEST_F(NativeWindowConverterTest, OnlyWindowsAndNullConvert) {
  auto* derived = new DerivedWindow();
  SetGlobal("derived", api::test::AttachWrapper(isolate(), derived));

  v8::Local<v8::Object> destroyed_wrapper;
  api::BaseWindow* destroyed =
      api::test::CreateWrappedWindow(isolate(), &destroyed_wrapper);
  // The wrapper stays reachable from script after this, so the conversion has to notice the state
  // of the object behind it.
  destroyed->MarkDestroyed();
  SetGlobal("destroyed", destroyed_wrapper);

  auto other = std::make_unique<NotAWindow>();
  v8::Local<v8::Object> other_wrapper = NotAWindow::GetConstructor(isolate())
                                            ->InstanceTemplate()
                                            ->NewInstance(context())
                                            .ToLocalChecked();
  other->InitWithWrapper(isolate(), other_wrapper);
  SetGlobal("other", other_wrapper);
  SetGlobal("image", api::NativeImage::CreateEmpty(isolate()).ToV8());

  // A real window distinct from the others, so an untouched output differs from null as well as
  // from a converted window.
  std::unique_ptr<NativeWindow> previous = test::CreateHiddenWindow();
  struct Case {
    const char* source;
    bool ok;
    NativeWindow* expected;
  } cases[] = {
      {"null", true, nullptr},
      {"winA", true, window_a()},
      {"derived", true, derived->window()},
      {"undefined", false, previous.get()},
      {"({})", false, previous.get()},
      {"Object.create(winA)", false, previous.get()},
      {"other", false, previous.get()},
      {"image", false, previous.get()},
      {"destroyed", false, previous.get()},
      {"1", false, previous.get()},
      {"'winA'", false, previous.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    NativeWindow* out = previous.get();
    EXPECT_EQ(c.ok,
              ConvertNativeWindowFromJS(isolate(), RunScript(c.source), &out));
    EXPECT_EQ(c.expected, out);
  }
  // Freed last, since the "destroyed" case still reaches this object through its wrapper.
  delete destroyed;
}

}  // namespace
}  // namespace kestrune

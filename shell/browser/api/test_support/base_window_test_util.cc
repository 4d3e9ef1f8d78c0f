/*
 * Builds BaseWindow objects for tests from C++, each paired with the script object that scripts
 * see.
 */
#include "shell/browser/api/test_support/base_window_test_util.h"

#include <memory>

#include "shell/browser/test_support/native_window_test_util.h"

namespace kestrune::api::test {

v8::Local<v8::Object> AttachWrapper(v8::Isolate* isolate, BaseWindow* window) {
  // Instantiating the template directly gives an object of the class without running its script
  // constructor, so no second window is made.
  v8::Local<v8::Object> wrapper =
      BaseWindow::GetConstructor(isolate)
          ->InstanceTemplate()
          ->NewInstance(isolate->GetCurrentContext())
          .ToLocalChecked();
  window->InitWithWrapper(isolate, wrapper);
  return wrapper;
}

BaseWindow* CreateWrappedWindow(v8::Isolate* isolate,
                                v8::Local<v8::Object>* wrapper) {
  auto* window = new BaseWindow(kestrune::test::CreateHiddenWindow());
  *wrapper = AttachWrapper(isolate, window);
  return window;
}

}  // namespace kestrune::api::test

#ifndef SHELL_BROWSER_API_TEST_SUPPORT_BASE_WINDOW_TEST_UTIL_H_
#define SHELL_BROWSER_API_TEST_SUPPORT_BASE_WINDOW_TEST_UTIL_H_

#include "shell/browser/api/kestrune_api_base_window.h"
#include "v8.h"

namespace kestrune::api::test {

// Binds `window` to a new object of the BaseWindow class, in the isolate's
// current context, and returns that object.
v8::Local<v8::Object> AttachWrapper(v8::Isolate* isolate, BaseWindow* window);

// A BaseWindow over a hidden real window, bound to a new object (stored in
// *wrapper). Deleting it, or the clean-up at exit, frees both.
BaseWindow* CreateWrappedWindow(v8::Isolate* isolate,
                                v8::Local<v8::Object>* wrapper);

}  // namespace kestrune::api::test

#endif  // SHELL_BROWSER_API_TEST_SUPPORT_BASE_WINDOW_TEST_UTIL_H_

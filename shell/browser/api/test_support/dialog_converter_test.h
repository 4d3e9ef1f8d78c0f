#ifndef SHELL_BROWSER_API_TEST_SUPPORT_DIALOG_CONVERTER_TEST_H_
#define SHELL_BROWSER_API_TEST_SUPPORT_DIALOG_CONVERTER_TEST_H_

#include <string>

#include "gin/test_support/v8_test.h"
#include "v8.h"

namespace kestrune {

class NativeWindow;

namespace api {
class BaseWindow;
}

// A fresh isolate with two wrapped windows, published to scripts as the
// globals `winA` and `winB`, for the converters of dialog options.
class DialogConverterTest : public gin::V8Test {
 protected:
  void SetUp() override;
  // Runs the clean-up at exit, which frees the windows.
  void TearDown() override;

  void SetGlobal(const char* name, v8::Local<v8::Value> value);
  // JSON.stringify of `value`.
  std::string Json(v8::Local<v8::Value> value);
  // "A", "B" or "none"; "?" for any other window.
  std::string WindowName(const NativeWindow* window) const;

  NativeWindow* window_a() const;
  NativeWindow* window_b() const;

 private:
  api::BaseWindow* window_a_ = nullptr;
  api::BaseWindow* window_b_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_API_TEST_SUPPORT_DIALOG_CONVERTER_TEST_H_

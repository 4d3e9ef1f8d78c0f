/*
 * Checks that BaseWindow::From leads from a native window back to the JavaScript wrapper of its
 * live BaseWindow, and gives null for a null window, a window that was never wrapped and a window
 * whose object is marked destroyed.
 */
#include "shell/browser/api/kestrune_api_base_window.h"

#include <memory>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/api/test_support/base_window_test_util.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"

namespace kestrune::api {
namespace {

class BaseWindowTest : public gin::V8Test {
 protected:
  // The cleanup comes first because the base TearDown takes the isolate away, and objects holding
  // V8 handles must be gone by then.
  void TearDown() override {
    gin_helper::CleanedUpAtExit::RunCleanup();
    gin::V8Test::TearDown();
  }
};

TEST_F(BaseWindowTest, FromFindsTheLiveWrapperOfAWindow) {
  v8::Local<v8::Object> first_wrapper;
  v8::Local<v8::Object> second_wrapper;
  BaseWindow* first = test::CreateWrappedWindow(isolate(), &first_wrapper);
  BaseWindow* second = test::CreateWrappedWindow(isolate(), &second_wrapper);
  std::unique_ptr<NativeWindow> never_wrapped =
      kestrune::test::CreateHiddenWindow();

  // Binding leaves the window's id on the NativeWindow.
  EXPECT_EQ(gin_helper::TrackableObjectBase::GetIdFromUserData(first->window()),
            first->weak_map_id());

  // StrictEquals compares identity, so an equal-looking copy fails. With two windows alive, a
  // lookup that ignored its argument would fail one of these checks.
  EXPECT_TRUE(BaseWindow::From(isolate(), first->window())
                  ->StrictEquals(first_wrapper));
  EXPECT_TRUE(BaseWindow::From(isolate(), second->window())
                  ->StrictEquals(second_wrapper));
  EXPECT_TRUE(BaseWindow::From(isolate(), nullptr)->IsNull());
  EXPECT_TRUE(BaseWindow::From(isolate(), never_wrapped.get())->IsNull());

  // A JavaScript object left as a destroyed shell no longer counts, though
  // the window still carries the id.
  second->MarkDestroyed();
  EXPECT_TRUE(BaseWindow::From(isolate(), second->window())->IsNull());
  EXPECT_EQ(
      gin_helper::TrackableObjectBase::GetIdFromUserData(second->window()),
      second->weak_map_id());
  // Deleted by hand, and last, since the checks above still read its window and id.
  delete second;
}

}  // namespace
}  // namespace kestrune::api

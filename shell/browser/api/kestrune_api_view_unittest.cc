/*
 * Tests who deletes the toolkit view behind a View object. A DeletionWatcher observes the toolkit
 * view while the object, made through its script constructor, is put into a hidden window,
 * replaced, put back and left there as the window closes. Only deleting the object may delete the
 * view, and an ImageView has to pass the same steps.
 */
#include "shell/browser/api/kestrune_api_view.h"

#include <memory>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/api/views/kestrune_api_image_view.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "ui/views/view.h"
#include "ui/views/view_observer.h"

namespace kestrune::api {
namespace {

// Tells whether its view was deleted.
class DeletionWatcher : public views::ViewObserver {
 public:
  explicit DeletionWatcher(views::View* view) : view_(view) {
    view_->AddObserver(this);
  }
  // An observer must be off the view's list before it goes. A deleted view was left in
  // OnViewIsDeleting already, and view_ dangles by then.
  ~DeletionWatcher() override {
    if (!deleted_)
      view_->RemoveObserver(this);
  }
  bool deleted() const { return deleted_; }

 private:
  void OnViewIsDeleting(views::View* view) override {
    deleted_ = true;
    view->RemoveObserver(this);
  }

  views::View* const view_;
  bool deleted_ = false;
};

class ViewObjectTest : public gin::V8Test {
 protected:
  // The native object of a new script object made by `constructor`.
  template <typename T>
  T* Construct(v8::Local<v8::FunctionTemplate> constructor) {
    v8::Local<v8::Context> context = isolate()->GetCurrentContext();
    v8::Local<v8::Object> object = constructor->GetFunction(context)
                                       .ToLocalChecked()
                                       ->NewInstance(context)
                                       .ToLocalChecked();
    return static_cast<T*>(
        gin_helper::WrappableBase::FromWrapper(isolate(), object));
  }
};

// A window's content view belongs to its script object: the window
// dropping it or closing leaves it alone, and it goes with the object.
TEST_F(ViewObjectTest, TheToolkitViewGoesWithItsObjectNotWithItsWindow) {
  View::SetConstructor(isolate(), &View::New);
  View* views[] = {
      Construct<View>(View::GetConstructor(isolate())),
      Construct<ImageView>(ImageView::GetConstructor(isolate())),
  };
  for (View* view : views) {
    ASSERT_TRUE(view);
    DeletionWatcher watcher(view->view());
    {
      std::unique_ptr<NativeWindow> window =
          kestrune::test::CreateHiddenWindow();
      window->SetContentView(view->view());
      EXPECT_NE(view->view()->parent(), nullptr);
      // Replacing the content detaches the view; a window that owned it would delete it here.
      window->SetContentView(new views::View());
      EXPECT_FALSE(watcher.deleted());
      window->SetContentView(view->view());
      window->CloseImmediately();
    }
    EXPECT_FALSE(watcher.deleted());
    EXPECT_EQ(view->view()->parent(), nullptr);
    // Deleted by hand rather than by the collector, so the view's end can be checked at once.
    delete view;
    EXPECT_TRUE(watcher.deleted());
  }
}

}  // namespace
}  // namespace kestrune::api

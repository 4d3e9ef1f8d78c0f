#ifndef SHELL_BROWSER_API_KESTRUNE_API_VIEW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_VIEW_H_

#include "shell/common/gin_helper/wrappable.h"
#include "v8.h"

namespace gin_helper {
class Arguments;
}

namespace views {
class View;
}

namespace kestrune::api {

// The script object of one toolkit view ("View"), handed to a window as
// its content view. The toolkit view is marked as its client's, so the
// window's view tree never deletes it: the View does, when it goes (unless
// a subclass wraps a view that belongs to something else).
class View : public gin_helper::Wrappable<View> {
 public:
  // `new View()`; arguments are ignored.
  static void New(gin_helper::Arguments* args);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);

  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() override;

  // Null once a view owned elsewhere is gone.
  views::View* view() const { return view_; }
  // What a window shows when this view is its content.
  virtual views::View* GetViewForWindow() { return view_; }

 protected:
  // Takes ownership of `view` (see set_delete_view).
  explicit View(views::View* view);

  // Subclasses wrapping a view owned elsewhere (a page's) clear this.
  void set_delete_view(bool delete_view) { delete_view_ = delete_view; }
  // For a view that went with its owner: the object wraps nothing now.
  void ForgetView() { view_ = nullptr; }

 private:
  bool delete_view_ = true;
  views::View* view_ = nullptr;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_VIEW_H_

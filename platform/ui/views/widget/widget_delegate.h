#ifndef UI_VIEWS_WIDGET_WIDGET_DELEGATE_H_
#define UI_VIEWS_WIDGET_WIDGET_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "ui/events/event.h"
#include "ui/gfx/geometry/point.h"

namespace views {

class ClientView;
class NonClientFrameView;
class View;
class Widget;

// Answers a widget's questions about the window it is: its contents, its
// title, what the user may do with it, its client view and frame view. A
// delegate owned by its widget is deleted when the widget lets go of it
// (DeleteDelegate); the delete callbacks run either way, after the native
// window is gone.
class WidgetDelegate {
 public:
  WidgetDelegate();
  WidgetDelegate(const WidgetDelegate&) = delete;
  WidgetDelegate& operator=(const WidgetDelegate&) = delete;
  virtual ~WidgetDelegate();

  // The widget this delegate was given to (set by Widget::Init).
  Widget* GetWidget() { return widget_; }
  const Widget* GetWidget() const { return widget_; }

  // The view the client view shows; null for none.
  virtual View* GetContentsView();
  virtual View* GetInitiallyFocusedView();

  virtual bool CanActivate() const;
  void SetCanActivate(bool can_activate);
  virtual bool CanResize() const;
  // Tells the widget, whose size limits follow.
  void SetCanResize(bool can_resize);
  virtual bool CanMaximize() const;
  void SetCanMaximize(bool can_maximize);
  virtual bool CanMinimize() const;
  void SetCanMinimize(bool can_minimize);

  virtual std::u16string GetWindowTitle() const;
  virtual std::u16string GetAccessibleWindowTitle() const;

  // Whether mouse events at `location` (in the widget) inside `child` go
  // to `child`; otherwise the frame handles them.
  virtual bool ShouldDescendIntoChildForEventHandling(
      View* child,
      const gfx::Point& location);

  // Called once, while the widget is initialised. Null: the toolkit's own.
  virtual ClientView* CreateClientView(Widget* widget);
  virtual std::unique_ptr<NonClientFrameView> CreateNonClientFrameView(
      Widget* widget);

  // A key event that neither the shortcuts nor the focused view took.
  virtual void OnUnhandledKeyEvent(const ui::KeyEvent& event) {}

  // The widget moved on the screen.
  virtual void OnWidgetMove() {}
  // The widget is about to close (after its client view agreed).
  virtual void WindowClosing() {}

  void SetOwnedByWidget(bool owned) { owned_by_widget_ = owned; }
  bool owned_by_widget() const { return owned_by_widget_; }
  void RegisterDeleteDelegateCallback(base::OnceClosure callback);
  // Runs the delete callbacks (in registration order) and then, when the
  // widget owns this delegate, deletes it.
  void DeleteDelegate();

 private:
  friend class Widget;

  Widget* widget_ = nullptr;
  bool can_activate_ = true;
  bool can_resize_ = false;
  bool can_maximize_ = false;
  bool can_minimize_ = false;
  bool owned_by_widget_ = false;
  std::vector<base::OnceClosure> delete_callbacks_;
};

}  // namespace views

#endif  // UI_VIEWS_WIDGET_WIDGET_DELEGATE_H_

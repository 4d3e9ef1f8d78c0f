#ifndef UI_VIEWS_FOCUS_FOCUS_MANAGER_H_
#define UI_VIEWS_FOCUS_FOCUS_MANAGER_H_

#include <map>
#include <vector>

#include "ui/base/accelerators/accelerator.h"
#include "ui/base/accelerators/accelerator_target.h"
#include "ui/events/event.h"

namespace views {

class View;
class Widget;

// Hears every change of a widget's focused view.
class FocusChangeListener {
 public:
  virtual void OnWillChangeFocus(View* focused_before, View* focused_now) {}
  virtual void OnDidChangeFocus(View* focused_before, View* focused_now) {}

 protected:
  virtual ~FocusChangeListener() = default;
};

// The keyboard focus of one widget and the shortcuts registered with it.
// A key press is offered to the shortcuts first; only when none takes it
// does it reach the focused view.
class FocusManager {
 public:
  enum HandlerPriority { kNormalPriority, kHighPriority };

  explicit FocusManager(Widget* widget);
  FocusManager(const FocusManager&) = delete;
  FocusManager& operator=(const FocusManager&) = delete;
  ~FocusManager();

  // Null clears the focus. The view must be in this widget.
  void SetFocusedView(View* view);
  View* GetFocusedView() { return focused_view_; }
  const View* GetFocusedView() const { return focused_view_; }
  void ClearFocus() { SetFocusedView(nullptr); }
  // `view` is leaving the tree: the focus goes when it is in `view`.
  void ViewRemoved(View* view);

  void AddFocusChangeListener(FocusChangeListener* listener);
  void RemoveFocusChangeListener(FocusChangeListener* listener);

  // A target registered twice for the same shortcut is asked once. High-
  // priority targets are asked before normal ones; among equals the last
  // registered is asked first.
  void RegisterAccelerator(const ui::Accelerator& accelerator,
                           HandlerPriority priority,
                           ui::AcceleratorTarget* target);
  void UnregisterAccelerator(const ui::Accelerator& accelerator,
                             ui::AcceleratorTarget* target);
  void UnregisterAccelerators(ui::AcceleratorTarget* target);
  bool IsAcceleratorRegistered(const ui::Accelerator& accelerator) const;
  // Asks the targets of `accelerator`, in order, until one handles it.
  bool ProcessAccelerator(const ui::Accelerator& accelerator);

  // A key event of the widget: true when a shortcut or the focused view
  // took it.
  bool OnKeyEvent(const ui::KeyEvent& event);

 private:
  struct Registration {
    ui::AcceleratorTarget* target;
    HandlerPriority priority;
  };

  Widget* const widget_;
  View* focused_view_ = nullptr;
  std::vector<FocusChangeListener*> focus_change_listeners_;
  std::map<ui::Accelerator, std::vector<Registration>> accelerators_;
};

}  // namespace views

#endif  // UI_VIEWS_FOCUS_FOCUS_MANAGER_H_

#ifndef UI_VIEWS_ACCESSIBLE_PANE_VIEW_H_
#define UI_VIEWS_ACCESSIBLE_PANE_VIEW_H_

#include "ui/base/accelerators/accelerator.h"
#include "ui/views/focus/focus_manager.h"
#include "ui/views/view.h"
#include "ui/views/view_tracker.h"

namespace views {

// A group of focusable children that the keyboard enters as a whole (a
// toolbar, a menu bar): while it has pane focus, Left and Right move the
// focus among its children (wrapping), Home and End go to the first and
// last, and Escape leaves the pane, giving the focus back to the view that
// had it before.
class AccessiblePaneView : public View, public FocusChangeListener {
 public:
  AccessiblePaneView();
  AccessiblePaneView(const AccessiblePaneView&) = delete;
  AccessiblePaneView& operator=(const AccessiblePaneView&) = delete;
  ~AccessiblePaneView() override;

  // Takes pane focus, focusing `initial_focus` (or the default child when
  // it is null or not in the pane). False when nothing in the pane can
  // take focus.
  bool SetPaneFocus(View* initial_focus);
  bool SetPaneFocusAndFocusDefault();
  // Leaves pane focus without moving the focus.
  void RemovePaneFocus();
  bool pane_has_focus() const { return pane_has_focus_; }

  // View:
  bool AcceleratorPressed(const ui::Accelerator& accelerator) override;
  const char* GetClassName() const override;

  // FocusChangeListener:
  void OnDidChangeFocus(View* focused_before, View* focused_now) override;

 protected:
  // The child focused first: the first focusable one.
  virtual View* GetDefaultFocusableChild();

 private:
  // The focusable children, in order.
  std::vector<View*> FocusableChildren();
  void MoveFocus(int step);
  void RegisterPaneAccelerators(FocusManager* focus_manager);

  bool pane_has_focus_ = false;
  // The focus manager the accelerators are registered with.
  FocusManager* focus_manager_ = nullptr;
  ViewTracker focus_before_;
  const ui::Accelerator escape_{ui::VKEY_ESCAPE, ui::EF_NONE};
  const ui::Accelerator left_{ui::VKEY_LEFT, ui::EF_NONE};
  const ui::Accelerator right_{ui::VKEY_RIGHT, ui::EF_NONE};
  const ui::Accelerator home_{ui::VKEY_HOME, ui::EF_NONE};
  const ui::Accelerator end_{ui::VKEY_END, ui::EF_NONE};
};

}  // namespace views

#endif  // UI_VIEWS_ACCESSIBLE_PANE_VIEW_H_

/*
 * Lets the keyboard move the focus among a pane's focusable direct children. SetPaneFocus
 * remembers the view focused outside the pane, registers the keys and listens for focus changes;
 * AcceleratorPressed then does the moving. The mode ends on Escape, when the focus leaves the
 * pane, or with the pane itself. RemovePaneFocus undoes the registrations, and pane_has_focus_
 * keeps setup and removal from running twice.
 */
#include "ui/views/accessible_pane_view.h"

#include <algorithm>

namespace views {

AccessiblePaneView::AccessiblePaneView() = default;

AccessiblePaneView::~AccessiblePaneView() {
  // Otherwise the focus manager would keep a listener and an accelerator target that no longer
  // exist.
  if (pane_has_focus_)
    RemovePaneFocus();
}

const char* AccessiblePaneView::GetClassName() const {
  return "AccessiblePaneView";
}

std::vector<View*> AccessiblePaneView::FocusableChildren() {
  std::vector<View*> focusable;
  for (View* child : children()) {
    if (child->IsFocusable())
      focusable.push_back(child);
  }
  return focusable;
}

View* AccessiblePaneView::GetDefaultFocusableChild() {
  std::vector<View*> focusable = FocusableChildren();
  return focusable.empty() ? nullptr : focusable.front();
}

void AccessiblePaneView::RegisterPaneAccelerators(FocusManager* focus_manager) {
  for (const ui::Accelerator* accelerator :
       {&escape_, &left_, &right_, &home_, &end_}) {
    focus_manager->RegisterAccelerator(
        *accelerator, FocusManager::kHighPriority, this);
  }
}

bool AccessiblePaneView::SetPaneFocus(View* initial_focus) {
  FocusManager* focus_manager = GetFocusManager();
  if (!focus_manager || !GetVisible())
    return false;
  // An unsuitable view is not an error: the first focusable child takes its place, and the call
  // fails only if there is none.
  if (!initial_focus || !Contains(initial_focus) ||
      !initial_focus->IsFocusable()) {
    initial_focus = GetDefaultFocusableChild();
  }
  if (!initial_focus)
    return false;
  // A further call while the mode is on just moves the focus, so the view to return to is not
  // overwritten.
  if (!pane_has_focus_) {
    View* before = focus_manager->GetFocusedView();
    // A view inside the pane is not remembered; Escape then sets the focus to null.
    focus_before_.SetView(before && !Contains(before) ? before : nullptr);
    focus_manager_ = focus_manager;
    RegisterPaneAccelerators(focus_manager);
    focus_manager->AddFocusChangeListener(this);
    pane_has_focus_ = true;
  }
  focus_manager->SetFocusedView(initial_focus);
  return true;
}

bool AccessiblePaneView::SetPaneFocusAndFocusDefault() {
  return SetPaneFocus(nullptr);
}

void AccessiblePaneView::RemovePaneFocus() {
  if (!pane_has_focus_)
    return;
  // Cleared first, so that a nested call returns at the check above.
  pane_has_focus_ = false;
  if (focus_manager_) {
    focus_manager_->RemoveFocusChangeListener(this);
    for (const ui::Accelerator* accelerator :
         {&escape_, &left_, &right_, &home_, &end_}) {
      focus_manager_->UnregisterAccelerator(*accelerator, this);
    }
  }
  focus_manager_ = nullptr;
}

void AccessiblePaneView::MoveFocus(int step) {
  std::vector<View*> focusable = FocusableChildren();
  FocusManager* focus_manager = GetFocusManager();
  if (focusable.empty() || !focus_manager)
    return;
  auto it = std::find(focusable.begin(), focusable.end(),
                      focus_manager->GetFocusedView());
  const int count = static_cast<int>(focusable.size());
  // If the focused view is not a direct focusable child, either direction starts at the first one.
  int index = it == focusable.end()
                  ? 0
                  : static_cast<int>(it - focusable.begin()) + step;
  // The remainder of a negative number is negative in C++, hence the added count. With 4 children,
  // left from index 0 gives -1, then 3, the last; right from index 3 gives 4, then 0.
  index = ((index % count) + count) % count;
  focus_manager->SetFocusedView(focusable[static_cast<size_t>(index)]);
}

bool AccessiblePaneView::AcceleratorPressed(
    const ui::Accelerator& accelerator) {
  if (!pane_has_focus_)
    return false;
  if (accelerator.key_code() == ui::VKEY_ESCAPE) {
    // Copied because RemovePaneFocus clears the member. Removing the listener before the focus
    // moves also keeps this change from coming back through OnDidChangeFocus.
    FocusManager* focus_manager = focus_manager_;
    View* before = focus_before_.view();
    RemovePaneFocus();
    if (focus_manager)
      focus_manager->SetFocusedView(before);
    return true;
  }
  if (accelerator.key_code() == ui::VKEY_LEFT) {
    MoveFocus(-1);
    return true;
  }
  if (accelerator.key_code() == ui::VKEY_RIGHT) {
    MoveFocus(1);
    return true;
  }
  std::vector<View*> focusable = FocusableChildren();
  if (focusable.empty() || !focus_manager_)
    return false;
  if (accelerator.key_code() == ui::VKEY_HOME) {
    focus_manager_->SetFocusedView(focusable.front());
    return true;
  }
  if (accelerator.key_code() == ui::VKEY_END) {
    focus_manager_->SetFocusedView(focusable.back());
    return true;
  }
  return false;
}

void AccessiblePaneView::OnDidChangeFocus(View* focused_before,
                                          View* focused_now) {
  // Focus that went elsewhere by other means ends the mode but stays where it went; only Escape
  // restores the earlier view.
  if (pane_has_focus_ && (!focused_now || !Contains(focused_now)))
    RemovePaneFocus();
}

}  // namespace views

/*
 * Tracks the focused view, telling listeners before and after it changes, and keeps for each
 * accelerator an ordered list of targets. A key event becomes an accelerator and is offered to
 * those targets in list order; when none handles it, it goes to the focused view. Callbacks may
 * change the listener and target lists, so the loops that call out walk a copy and check the live
 * list before each call.
 */
#include "ui/views/focus/focus_manager.h"

#include <algorithm>

#include "ui/views/view.h"

namespace views {

FocusManager::FocusManager(Widget* widget) : widget_(widget) {}

FocusManager::~FocusManager() = default;

// Setting the view that already has the focus, or null when nothing has it, tells nobody.
void FocusManager::SetFocusedView(View* view) {
  if (view == focused_view_)
    return;
  View* previous = focused_view_;
  // A listener may remove itself (or others) while it is told.
  std::vector<FocusChangeListener*> listeners = focus_change_listeners_;
  for (FocusChangeListener* listener : listeners) {
    if (std::find(focus_change_listeners_.begin(),
                  focus_change_listeners_.end(),
                  listener) != focus_change_listeners_.end()) {
      listener->OnWillChangeFocus(previous, view);
    }
  }
  // The member changes before Blur() and Focus() run, so either of them already sees the new view
  // through GetFocusedView().
  focused_view_ = view;
  if (previous)
    previous->Blur();
  if (focused_view_)
    focused_view_->Focus();
  // Copied afresh, so a listener added since the first copy also hears the second call.
  listeners = focus_change_listeners_;
  for (FocusChangeListener* listener : listeners) {
    if (std::find(focus_change_listeners_.begin(),
                  focus_change_listeners_.end(),
                  listener) != focus_change_listeners_.end()) {
      listener->OnDidChangeFocus(previous, focused_view_);
    }
  }
}

void FocusManager::AddFocusChangeListener(FocusChangeListener* listener) {
  if (std::find(focus_change_listeners_.begin(), focus_change_listeners_.end(),
                listener) == focus_change_listeners_.end()) {
    focus_change_listeners_.push_back(listener);
  }
}

void FocusManager::RemoveFocusChangeListener(FocusChangeListener* listener) {
  std::erase(focus_change_listeners_, listener);
}

void FocusManager::ViewRemoved(View* view) {
  if (focused_view_ && view && view->Contains(focused_view_))
    ClearFocus();
}

void FocusManager::RegisterAccelerator(const ui::Accelerator& accelerator,
                                       HandlerPriority priority,
                                       ui::AcceleratorTarget* target) {
  std::vector<Registration>& targets = accelerators_[accelerator];
  // A repeated target keeps its first place and priority, even when the new call gives another
  // priority.
  for (const Registration& registration : targets) {
    if (registration.target == target)
      return;
  }
  // Asked in order: high priority first, the newest first among equals.
  auto position = std::find_if(
      targets.begin(), targets.end(),
      [priority](const Registration& r) { return r.priority <= priority; });
  // With high H and normal A in the list, a normal B stops at A and gives H, B, A; a high one
  // would go before H.
  targets.insert(position, {target, priority});
}

void FocusManager::UnregisterAccelerator(const ui::Accelerator& accelerator,
                                         ui::AcceleratorTarget* target) {
  auto it = accelerators_.find(accelerator);
  if (it == accelerators_.end())
    return;
  std::erase_if(it->second,
                [target](const Registration& r) { return r.target == target; });
  if (it->second.empty())
    accelerators_.erase(it);
}

void FocusManager::UnregisterAccelerators(ui::AcceleratorTarget* target) {
  for (auto it = accelerators_.begin(); it != accelerators_.end();) {
    std::erase_if(it->second, [target](const Registration& r) {
      return r.target == target;
    });
    it = it->second.empty() ? accelerators_.erase(it) : std::next(it);
  }
}

bool FocusManager::IsAcceleratorRegistered(
    const ui::Accelerator& accelerator) const {
  // An entry means at least one target: registering fills a new list at once, and unregistering
  // erases an emptied one.
  return accelerators_.count(accelerator) != 0;
}

bool FocusManager::ProcessAccelerator(const ui::Accelerator& accelerator) {
  auto it = accelerators_.find(accelerator);
  if (it == accelerators_.end())
    return false;
  // A target may unregister (itself or others) while it runs.
  const std::vector<Registration> targets = it->second;
  for (const Registration& registration : targets) {
    // Looked up on each turn, as the target before may have erased the entry and so invalidated
    // `it`.
    auto current = accelerators_.find(accelerator);
    if (current == accelerators_.end())
      return false;
    const bool still_registered = std::any_of(
        current->second.begin(), current->second.end(),
        [&](const Registration& r) { return r.target == registration.target; });
    if (!still_registered || !registration.target->CanHandleAccelerators())
      continue;
    if (registration.target->AcceleratorPressed(accelerator))
      return true;
  }
  return false;
}

bool FocusManager::OnKeyEvent(const ui::KeyEvent& event) {
  // Flags outside the mask are dropped, so that Num Lock, for one, does not keep a shortcut from
  // matching.
  const ui::Accelerator accelerator(
      event.key_code(), event.flags() & ui::Accelerator::kInterestingFlagsMask,
      event.type() == ui::EventType::kKeyPressed
          ? ui::Accelerator::KeyState::PRESSED
          : ui::Accelerator::KeyState::RELEASED);
  if (ProcessAccelerator(accelerator))
    return true;
  if (!focused_view_)
    return false;
  return event.type() == ui::EventType::kKeyPressed
             ? focused_view_->OnKeyPressed(event)
             : focused_view_->OnKeyReleased(event);
}

}  // namespace views

/*
 * Supplies the default answers a widget gets when its delegate overrides nothing, and keeps the
 * flags behind the ones that can be set. Some setters pass a change on to the widget, but only
 * once widget_ is set; before that they just store the value. At the end of its life,
 * DeleteDelegate runs the registered callbacks and then frees the object if the widget owns it.
 */
#include "ui/views/widget/widget_delegate.h"

#include "ui/views/view.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/client_view.h"
#include "ui/views/window/non_client_view.h"

namespace views {

WidgetDelegate::WidgetDelegate() = default;
WidgetDelegate::~WidgetDelegate() = default;

View* WidgetDelegate::GetContentsView() {
  return nullptr;
}

View* WidgetDelegate::GetInitiallyFocusedView() {
  return nullptr;
}

bool WidgetDelegate::CanActivate() const {
  return can_activate_;
}

void WidgetDelegate::SetCanActivate(bool can_activate) {
  can_activate_ = can_activate;
  if (widget_)
    widget_->OnCanActivateChanged();
}

bool WidgetDelegate::CanResize() const {
  return can_resize_;
}

void WidgetDelegate::SetCanResize(bool can_resize) {
  can_resize_ = can_resize;
  if (widget_)
    widget_->OnSizeConstraintsChanged();
}

bool WidgetDelegate::CanMaximize() const {
  return can_maximize_;
}

void WidgetDelegate::SetCanMaximize(bool can_maximize) {
  can_maximize_ = can_maximize;
}

bool WidgetDelegate::CanMinimize() const {
  return can_minimize_;
}

void WidgetDelegate::SetCanMinimize(bool can_minimize) {
  can_minimize_ = can_minimize;
}

std::u16string WidgetDelegate::GetWindowTitle() const {
  return std::u16string();
}

// Goes through the virtual GetWindowTitle, so a subclass that overrides only the title changes
// both.
std::u16string WidgetDelegate::GetAccessibleWindowTitle() const {
  return GetWindowTitle();
}

bool WidgetDelegate::ShouldDescendIntoChildForEventHandling(
    View* child,
    const gfx::Point& location) {
  return true;
}

ClientView* WidgetDelegate::CreateClientView(Widget* widget) {
  return nullptr;
}

std::unique_ptr<NonClientFrameView> WidgetDelegate::CreateNonClientFrameView(
    Widget* widget) {
  return nullptr;
}

void WidgetDelegate::RegisterDeleteDelegateCallback(
    base::OnceClosure callback) {
  delete_callbacks_.push_back(std::move(callback));
}

void WidgetDelegate::DeleteDelegate() {
  // Read before any callback runs, because a callback may delete an unowned delegate and the
  // member with it.
  const bool owned = owned_by_widget_;
  std::vector<base::OnceClosure> callbacks;
  // The callbacks move to a local vector, which outlives the delegate if one of them deletes it.
  callbacks.swap(delete_callbacks_);
  for (base::OnceClosure& callback : callbacks)
    std::move(callback).Run();
  // The callbacks may have deleted an unowned delegate; touch nothing of
  // it after them.
  if (owned)
    delete this;
}

}  // namespace views

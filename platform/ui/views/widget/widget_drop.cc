// Drags from other programs over a widget: offered to the view under the
// pointer, then to its parents, until one takes drops. And the input
// method's text, for the focused view.

#include "ui/views/focus/focus_manager.h"
#include "ui/views/view.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/non_client_view.h"

namespace views {

namespace {

// The view under `point` (widget coordinates) that takes the drag, with
// its answer; `point` becomes that view's own coordinates.
View* DropTargetAt(View* root, const ui::DropData& data, gfx::Point* point,
                   int* operation) {
  if (!root) return nullptr;
  for (View* view = root->GetEventHandlerForPoint(*point); view;
       view = view->parent()) {
    if (!view->GetEnabled()) continue;
    gfx::Point local = *point;
    View::ConvertPointFromWidget(view, &local);
    const int answer = view->OnDragUpdated(data, local);
    if (answer >= 0) {
      *point = local;
      *operation = answer;
      return view;
    }
  }
  return nullptr;
}

}  // namespace

int Widget::OnDragUpdated(const ui::DropData& data, const gfx::Point& point) {
  if (!root_view_ || IsClosed()) return ui::kDragNone;
  gfx::Point local = point;
  int operation = ui::kDragNone;
  View* target = DropTargetAt(root_view_.get(), data, &local, &operation);
  View* previous = drag_target_.view();
  if (previous && previous != target) previous->OnDragExited();
  drag_target_.SetView(target);
  return operation & data.allowed_operations;
}

void Widget::OnDragExited() {
  View* previous = drag_target_.view();
  drag_target_.SetView(nullptr);
  if (previous) previous->OnDragExited();
}

int Widget::OnPerformDrop(const ui::DropData& data, const gfx::Point& point) {
  if (!drag_target_.view()) OnDragUpdated(data, point);
  View* target = drag_target_.view();
  drag_target_.SetView(nullptr);
  if (!target || IsClosed()) return ui::kDragNone;
  gfx::Point local = point;
  View::ConvertPointFromWidget(target, &local);
  return target->OnPerformDrop(data, local) & data.allowed_operations;
}

bool Widget::OnImeComposition(const std::string& text) {
  View* focused = focus_manager_ ? focus_manager_->GetFocusedView() : nullptr;
  return focused && !IsClosed() && focused->OnImeComposition(text);
}

bool Widget::OnImeCommit(const std::string& text) {
  View* focused = focus_manager_ ? focus_manager_->GetFocusedView() : nullptr;
  return focused && !IsClosed() && focused->OnImeCommit(text);
}

}  // namespace views

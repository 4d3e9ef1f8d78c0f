/*
 * Implements a tree of rectangles that lays itself out, paints, finds the target of an event and
 * takes part in focus. Bounds are in the parent's coordinates, so painting, hit testing and
 * conversions shift by a view's origin at each level. A change of size needs or children marks the
 * path up to the root, and LayoutIfNeeded later walks down and clears the marks. The widget is
 * looked up through the parents, so paint and focus requests from a detached view come to nothing.
 */
#include "ui/views/view.h"

#include <algorithm>

#include "ui/accessibility/ax_node_data.h"
#include "ui/gfx/canvas.h"
#include "ui/views/accessibility/ax_event_manager.h"
#include "ui/views/accessibility/view_accessibility.h"
#include "ui/views/background.h"
#include "ui/views/focus/focus_manager.h"
#include "ui/views/layout/layout_manager.h"
#include "ui/views/view_observer.h"
#include "ui/views/widget/widget.h"

namespace views {

namespace {

// Iterating even an empty observer list costs an allocation; views are
// many and their lists mostly empty.
template <typename List, typename Notify>
void NotifyObservers(List& observers, Notify notify) {
  if (observers.empty())
    return;
  for (auto& observer : observers)
    notify(observer);
}

}  // namespace

bool ViewTargeterDelegate::DoesIntersectRect(const View* target,
                                             const gfx::Rect& rect) const {
  return target->GetLocalBounds().Intersects(rect);
}

View* ViewTargeterDelegate::TargetForRect(View* root, const gfx::Rect& rect) {
  const std::vector<View*>& children = root->children();
  // PaintChildren goes forward, so later children cover earlier ones; searching backward finds the
  // topmost first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    View* child = *it;
    if (!child->GetVisible() || !child->CanProcessEventsWithinSubtree())
      continue;
    // Child bounds are relative to the parent: a rect at (30, 12) over a child at (20, 10) becomes
    // (10, 2) in that child.
    gfx::Rect rect_in_child = rect;
    rect_in_child.Offset(-child->x(), -child->y());
    // The first child hit ends the search, even if the answer is that child itself. With no hit
    // the root is the target.
    if (child->HitTestRect(rect_in_child))
      return child->GetEventHandlerForRect(rect_in_child);
  }
  return root;
}

View::View() = default;

View::~View() {
  // Assistive technology may still hold the view's object: it goes
  // defunct before anything of the view does.
  view_accessibility_.reset();
  // Observers run while parent and children are still linked. The derived part is already
  // destroyed, so virtual calls on the view reach View's own versions.
  NotifyObservers(observers_, [&](ViewObserver& observer) {
    observer.OnViewIsDeleting(this);
  });
  if (parent_)
    parent_->RemoveChildView(this);
  // Children go without a parent to remove themselves from.
  std::vector<View*> children;
  // The member is emptied first, so code run by a child's destructor does not find half-deleted
  // children here. Children owned by their client are only detached.
  children.swap(children_);
  for (View* child : children) {
    child->parent_ = nullptr;
    if (!child->owned_by_client_)
      delete child;
  }
}

const char* View::GetClassName() const {
  return "View";
}

void View::GetAccessibleNodeData(ui::AXNodeData* node_data) const {
  node_data->role = accessible_role_;
  node_data->name = accessible_name_;
  node_data->bounds = GetBoundsInScreen();
  // The states are worked out at each call. A disabled view, for instance, reports kDisabled and
  // not kFocusable, because IsFocusable requires it to be enabled.
  if (IsFocusable()) node_data->AddState(ax::mojom::State::kFocusable);
  if (HasFocus()) node_data->AddState(ax::mojom::State::kFocused);
  if (!IsDrawn()) node_data->AddState(ax::mojom::State::kInvisible);
  if (!GetEnabled()) node_data->AddState(ax::mojom::State::kDisabled);
}

void View::NotifyAccessibilityEvent(ax::mojom::Event event,
                                    bool send_native_event) {
  // The manager is told in either case. The view's own object hears of the event only if
  // GetViewAccessibility has already created it; an event alone does not create one.
  AXEventManager::Get()->NotifyViewEvent(this, event);
  if (send_native_event && view_accessibility_)
    view_accessibility_->OnEvent(event);
}

ViewAccessibility& View::GetViewAccessibility() {
  if (!view_accessibility_)
    view_accessibility_ = std::make_unique<ViewAccessibility>(this);
  return *view_accessibility_;
}

View* View::AddChildView(View* view) {
  AddChildViewAtImpl(view, children_.size());
  return view;
}

View* View::AddChildViewAt(View* view, size_t index) {
  AddChildViewAtImpl(view, index);
  return view;
}

void View::AddChildViewAtImpl(View* view, size_t index) {
  CHECK(view);
  CHECK(view != this) << "a view cannot be its own child";
  // A view that is already a child here is only moved: no observer or widget notification goes
  // out.
  if (view->parent_ == this) {
    ReorderChildView(view, index);
    return;
  }
  // Removal from the old parent runs its focus, widget and observer steps, and keeps the view from
  // being in two lists.
  if (view->parent_)
    view->parent_->RemoveChildView(view);
  // An index past the end appends: with 3 children, 9 becomes 3.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<ptrdiff_t>(index), view);
  // The link must be in place before NotifyAddedToWidget, since the hooks it runs find the widget
  // through the parent.
  view->parent_ = this;
  if (GetWidget())
    view->NotifyAddedToWidget();
  NotifyObservers(observers_, [&](ViewObserver& observer) {
    observer.OnChildViewAdded(this, view);
  });
  InvalidateLayout();
  view->SchedulePaint();
}

// Detaches the view without deleting it, so the caller has to see to its lifetime. A view that is
// not a child here is ignored.
void View::RemoveChildView(View* view) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end())
    return;
  // Everything in this block needs the view still attached: its paint request is mapped and
  // delivered through the parents. The pointer is kept because the subtree can no longer look the
  // widget up after the unlinking.
  Widget* widget = GetWidget();
  if (widget) {
    if (FocusManager* focus_manager = widget->GetFocusManager())
      focus_manager->ViewRemoved(view);
    view->SchedulePaint();
  }
  children_.erase(it);
  view->parent_ = nullptr;
  if (widget)
    view->NotifyRemovedFromWidget(widget);
  NotifyObservers(observers_, [&](ViewObserver& observer) {
    observer.OnChildViewRemoved(this, view);
  });
  InvalidateLayout();
}

void View::RemoveAllChildViews() {
  // The list is read afresh in each round, because hooks and observers run by the removal may
  // change it.
  while (!children_.empty()) {
    View* child = children_.back();
    RemoveChildView(child);
    if (!child->owned_by_client_)
      delete child;
  }
}

void View::ReorderChildView(View* view, size_t index) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end())
    return;
  // The index applies to the list without the view. Moving A in [A, B, C] to 1 gives [B, A, C]; 3
  // is clamped to 2 and gives [B, C, A].
  children_.erase(it);
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<ptrdiff_t>(index), view);
  InvalidateLayout();
  SchedulePaint();
}

// Walks up from the argument, so the cost is its depth and not the size of this subtree. A view
// contains itself; null is contained in nothing.
bool View::Contains(const View* view) const {
  for (const View* v = view; v; v = v->parent_) {
    if (v == this)
      return true;
  }
  return false;
}

int View::GetIndexInParent() const {
  if (!parent_)
    return -1;
  const auto& siblings = parent_->children_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  return static_cast<int>(it - siblings.begin());
}

Widget* View::GetWidget() {
  return parent_ ? parent_->GetWidget() : nullptr;
}

const Widget* View::GetWidget() const {
  return parent_ ? parent_->GetWidget() : nullptr;
}

FocusManager* View::GetFocusManager() {
  Widget* widget = GetWidget();
  return widget ? widget->GetFocusManager() : nullptr;
}

void View::NotifyAddedToWidget() {
  AddedToWidget();
  for (View* child : children_)
    child->NotifyAddedToWidget();
}

void View::NotifyRemovedFromWidget(Widget* widget) {
  // Children come first, the reverse of NotifyAddedToWidget, so a parent's hook runs after those
  // of its subtree.
  for (View* child : children_)
    child->NotifyRemovedFromWidget(widget);
  RemovedFromWidget();
}

void View::SetBounds(int x, int y, int width, int height) {
  SetBoundsRect(gfx::Rect(x, y, width, height));
}

void View::SetBoundsRect(const gfx::Rect& bounds) {
  // Unchanged bounds bring no notification or repaint, but a layout still pending on this view is
  // done now.
  if (bounds == bounds_) {
    if (needs_layout_)
      LayoutIfNeeded();
    return;
  }
  // The old area is repainted through the parent, because bounds_ is in the parent's coordinates
  // and is about to be overwritten.
  if (visible_ && parent_)
    parent_->SchedulePaintInRect(bounds_);
  const gfx::Rect previous = bounds_;
  bounds_ = bounds;
  // A pure move needs no new layout, as children are placed relative to this view: going from (0,
  // 0, 80, 20) to (5, 0, 80, 20) leaves the flag as it was.
  if (previous.size() != bounds_.size())
    needs_layout_ = true;
  // Layout comes before the hook and the observers, so they find the subtree already laid out for
  // the new size.
  LayoutIfNeeded();
  OnBoundsChanged(previous);
  NotifyObservers(observers_, [&](ViewObserver& observer) {
    observer.OnViewBoundsChanged(this);
  });
  SchedulePaint();
}

void View::SetSize(const gfx::Size& size) {
  SetBounds(x(), y(), size.width(), size.height());
}

void View::SetPosition(const gfx::Point& position) {
  SetBounds(position.x(), position.y(), width(), height());
}

gfx::Rect View::GetContentsBounds() const {
  gfx::Rect contents = GetLocalBounds();
  contents.Inset(insets_);
  return contents;
}

void View::SetInsets(const gfx::Insets& insets) {
  if (insets_ == insets)
    return;
  insets_ = insets;
  PreferredSizeChanged();
}

gfx::Rect View::GetBoundsInScreen() const {
  gfx::Point origin;
  ConvertPointToScreen(this, &origin);
  return gfx::Rect(origin, size());
}

namespace {

// `point` from `view`'s coordinates to its root's.
void ToRoot(const View* view, gfx::Point* point) {
  // Stops at the view without a parent, so the root's own origin is not added. A point (1, 1) in a
  // view at (5, 5), inside a panel at (10, 20) under the root, becomes (16, 26).
  for (const View* v = view; v && v->parent(); v = v->parent())
    point->Offset(v->x(), v->y());
}

void FromRoot(const View* view, gfx::Point* point) {
  for (const View* v = view; v && v->parent(); v = v->parent())
    point->Offset(-v->x(), -v->y());
}

}  // namespace

// static
void View::ConvertPointToTarget(const View* source,
                                const View* target,
                                gfx::Point* point) {
  if (source == target)
    return;
  // The way leads through the root, so both views must be in the same tree for the result to mean
  // anything. Null stands for the root's coordinates.
  ToRoot(source, point);
  FromRoot(target, point);
}

// static
gfx::Rect View::ConvertRectToTarget(const View* source,
                                    const View* target,
                                    const gfx::Rect& rect) {
  gfx::Point origin = rect.origin();
  ConvertPointToTarget(source, target, &origin);
  return gfx::Rect(origin, rect.size());
}

// static
void View::ConvertPointToWidget(const View* source, gfx::Point* point) {
  ToRoot(source, point);
}

// static
void View::ConvertPointFromWidget(const View* target, gfx::Point* point) {
  FromRoot(target, point);
}

// static
void View::ConvertPointToScreen(const View* source, gfx::Point* point) {
  ToRoot(source, point);
  // Without a widget the point stays in root coordinates.
  if (const Widget* widget = source ? source->GetWidget() : nullptr) {
    const gfx::Point origin = widget->GetClientAreaBoundsInScreen().origin();
    point->Offset(origin.x(), origin.y());
  }
}

// static
void View::ConvertPointFromScreen(const View* target, gfx::Point* point) {
  if (const Widget* widget = target ? target->GetWidget() : nullptr) {
    const gfx::Point origin = widget->GetClientAreaBoundsInScreen().origin();
    point->Offset(-origin.x(), -origin.y());
  }
  FromRoot(target, point);
}

gfx::Size View::GetPreferredSize() const {
  // A size set explicitly wins over the calculated one, even if it is empty.
  if (preferred_size_)
    return *preferred_size_;
  return CalculatePreferredSize();
}

void View::SetPreferredSize(const gfx::Size& size) {
  preferred_size_ = size;
  PreferredSizeChanged();
}

gfx::Size View::CalculatePreferredSize() const {
  if (layout_manager_)
    return layout_manager_->GetPreferredSize(this);
  return gfx::Size();
}

gfx::Size View::GetMinimumSize() const {
  return GetPreferredSize();
}

gfx::Size View::GetMaximumSize() const {
  return gfx::Size();
}

int View::GetHeightForWidth(int width) const {
  // Without a layout manager the width has no influence on the answer.
  if (layout_manager_)
    return layout_manager_->GetPreferredHeightForWidth(this, width);
  return GetPreferredSize().height();
}

void View::PreferredSizeChanged() {
  InvalidateLayout();
  if (parent_)
    parent_->ChildPreferredSizeChanged(this);
}

void View::ChildPreferredSizeChanged(View* child) {}

void View::Layout() {
  if (layout_manager_)
    layout_manager_->Layout(this);
}

void View::LayoutIfNeeded() {
  if (needs_layout_) {
    // Cleared before Layout, so that an invalidation made during Layout stays recorded instead of
    // being wiped out afterwards.
    needs_layout_ = false;
    Layout();
  }
  // Children are visited even if this view was clean, since one of them may still be marked.
  for (View* child : children_)
    child->LayoutIfNeeded();
}

void View::InvalidateLayout() {
  // The walk does not stop at a parent that is already marked, so the root asks for a paint each
  // time.
  needs_layout_ = true;
  if (parent_) {
    parent_->InvalidateLayout();
  } else if (Widget* widget = GetWidget()) {
    // The root: the widget lays the tree out before its next paint.
    widget->SchedulePaintInRect(GetLocalBounds());
  }
}

void View::SetLayoutManagerImpl(std::unique_ptr<LayoutManager> manager) {
  layout_manager_ = std::move(manager);
  // The assignment has already destroyed the previous manager when the new one learns of its view.
  // Null leaves the view without a manager.
  if (layout_manager_)
    layout_manager_->Installed(this);
  InvalidateLayout();
}

void View::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  // SchedulePaint ignores a hidden view, so hiding must ask before the flag changes and showing
  // after it, at the end.
  if (!visible)
    SchedulePaint();  // Where it was.
  visible_ = visible;
  if (!visible) {
    // Focus must not stay in a subtree that is no longer drawn. Contains also catches focused
    // descendants, and is false when nothing has focus.
    if (FocusManager* focus_manager = GetFocusManager()) {
      if (Contains(focus_manager->GetFocusedView()))
        focus_manager->ClearFocus();
    }
  }
  VisibilityChanged(this, visible);
  NotifyObservers(observers_, [&](ViewObserver& observer) {
    observer.OnViewVisibilityChanged(this);
  });
  // The view's own layout is unaffected; it is the parent's arrangement that may depend on which
  // children are visible.
  if (parent_)
    parent_->InvalidateLayout();
  SchedulePaint();
}

// Requires the view and its ancestors to be visible and attached to a widget. Whether the widget
// itself is showing is not asked.
bool View::IsDrawn() const {
  for (const View* v = this; v; v = v->parent_) {
    if (!v->visible_)
      return false;
  }
  return GetWidget() != nullptr;
}

void View::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  OnEnabledChanged();
  SchedulePaint();
}

void View::SetBackground(std::unique_ptr<Background> background) {
  background_ = std::move(background);
  SchedulePaint();
}

void View::Paint(gfx::Canvas* canvas) {
  if (!visible_ || bounds_.IsEmpty())
    return;
  // Save and Restore keep the shift and clip from reaching the siblings painted next. After the
  // shift, (0, 0) is the view's own top left corner.
  canvas->Save();
  canvas->Translate(bounds_.OffsetFromOrigin());
  canvas->ClipRect(GetLocalBounds());
  // Skips the whole subtree when it lies outside the area being painted; the clip above keeps
  // descendants from drawing beyond these bounds anyway.
  if (canvas->IntersectsClipRect(GetLocalBounds())) {
    OnPaint(canvas);
    PaintChildren(canvas);
  }
  canvas->Restore();
}

void View::OnPaint(gfx::Canvas* canvas) {
  // An override of OnPaint that wants the background has to call this itself, and before its own
  // drawing.
  OnPaintBackground(canvas);
}

void View::OnPaintBackground(gfx::Canvas* canvas) {
  if (background_)
    background_->Paint(canvas, this);
}

void View::PaintChildren(gfx::Canvas* canvas) {
  for (View* child : children_)
    child->Paint(canvas);
}

void View::SchedulePaint() {
  SchedulePaintInRect(GetLocalBounds());
}

void View::SchedulePaintInRect(const gfx::Rect& rect) {
  if (!visible_)
    return;
  Widget* widget = GetWidget();
  // A request from a detached view is dropped; AddChildViewAtImpl asks again once the view is
  // attached.
  if (!widget)
    return;
  gfx::Point origin = rect.origin();
  ConvertPointToWidget(this, &origin);
  widget->SchedulePaintInRect(gfx::Rect(origin, rect.size()));
}

View* View::GetEventHandlerForPoint(const gfx::Point& point) {
  // A point becomes a 1x1 rect, so targeting and hit testing each have a single path through the
  // delegate.
  return GetEventHandlerForRect(gfx::Rect(point, gfx::Size(1, 1)));
}

View* View::GetEventHandlerForRect(const gfx::Rect& rect) {
  // The default TargetForRect calls this method again on the child it hits, so the search goes
  // down level by level and each view's delegate decides for its own subtree.
  return targeter_delegate_->TargetForRect(this, rect);
}

bool View::HitTestPoint(const gfx::Point& point) const {
  return HitTestRect(gfx::Rect(point, gfx::Size(1, 1)));
}

bool View::HitTestRect(const gfx::Rect& rect) const {
  return targeter_delegate_->DoesIntersectRect(this, rect);
}

bool View::OnMousePressed(const ui::MouseEvent& event) {
  return false;
}

bool View::OnMouseDragged(const ui::MouseEvent& event) {
  return false;
}

void View::OnMouseReleased(const ui::MouseEvent& event) {}
void View::OnMouseMoved(const ui::MouseEvent& event) {}
void View::OnMouseEntered(const ui::MouseEvent& event) {}
void View::OnMouseExited(const ui::MouseEvent& event) {}

int View::OnDragUpdated(const ui::DropData& data, const gfx::Point& point) {
  return -1;
}

void View::OnDragExited() {}

int View::OnPerformDrop(const ui::DropData& data, const gfx::Point& point) {
  return ui::kDragNone;
}

bool View::OnImeComposition(const std::string& text) {
  return false;
}

bool View::OnImeCommit(const std::string& text) {
  return false;
}

bool View::OnMouseWheel(const ui::MouseWheelEvent& event) {
  return false;
}

bool View::OnPinch(const ui::PinchEvent& event) {
  return false;
}

bool View::OnKeyPressed(const ui::KeyEvent& event) {
  return false;
}

bool View::OnKeyReleased(const ui::KeyEvent& event) {
  return false;
}

bool View::AcceleratorPressed(const ui::Accelerator& accelerator) {
  return false;
}

bool View::CanHandleAccelerators() const {
  const Widget* widget = GetWidget();
  // IsDrawn looks at views only, so the widget's visibility is asked separately.
  return enabled_ && IsDrawn() && widget && widget->IsVisible();
}

void View::SetFocusBehavior(FocusBehavior behavior) {
  // Stored first, because IsFocusable reads it to decide whether present focus must be given up.
  focus_behavior_ = behavior;
  if (!IsFocusable() && HasFocus()) {
    if (FocusManager* focus_manager = GetFocusManager())
      focus_manager->ClearFocus();
  }
}

bool View::IsFocusable() const {
  // Any behavior other than ALWAYS counts as not focusable here.
  return focus_behavior_ == FocusBehavior::ALWAYS && enabled_ && IsDrawn();
}

void View::RequestFocus() {
  FocusManager* focus_manager = GetFocusManager();
  // Does nothing for a view that is detached, hidden or disabled, so it has to be attached, shown
  // and enabled before it asks.
  if (focus_manager && IsFocusable())
    focus_manager->SetFocusedView(this);
}

bool View::HasFocus() const {
  const Widget* widget = GetWidget();
  const FocusManager* focus_manager =
      widget ? const_cast<Widget*>(widget)->GetFocusManager() : nullptr;
  // True for the focused view alone, not for its ancestors; Contains answers that question.
  return focus_manager && focus_manager->GetFocusedView() == this;
}

void View::AddObserver(ViewObserver* observer) {
  observers_.AddObserver(observer);
}

void View::RemoveObserver(ViewObserver* observer) {
  observers_.RemoveObserver(observer);
}

void View::PropagateThemeChanged() {
  // Descendants go first, so a view's OnThemeChanged can rely on its children having handled
  // theirs.
  for (View* child : children_)
    child->PropagateThemeChanged();
  OnThemeChanged();
  SchedulePaint();
}

}  // namespace views

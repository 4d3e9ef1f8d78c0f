#ifndef UI_VIEWS_VIEW_H_
#define UI_VIEWS_VIEW_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/observer_list.h"
#include "ui/accessibility/ax_enums.h"
#include "ui/gfx/sk_color.h"
#include "ui/base/accelerators/accelerator_target.h"
#include "ui/base/dragdrop/drop_data.h"
#include "ui/events/event.h"
#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"

namespace gfx {
class Canvas;
}

namespace ui {
struct AXNodeData;
}

namespace views {

class Background;
class FocusManager;
class LayoutManager;
class View;
class ViewAccessibility;
class ViewObserver;
class Widget;

// Decides which view of a subtree receives an event given as a rectangle
// (a point is a 1 by 1 rectangle). Every view is its own delegate unless
// it says otherwise.
class ViewTargeterDelegate {
 public:
  virtual ~ViewTargeterDelegate() = default;

  // Whether `target` takes events in `rect` (in its own coordinates).
  virtual bool DoesIntersectRect(const View* target,
                                 const gfx::Rect& rect) const;
  // The deepest visible descendant of `root` that takes `rect`, searched
  // from the topmost (last) child down; `root` itself when none does.
  virtual View* TargetForRect(View* root, const gfx::Rect& rect);
};

// A rectangle of a window's view tree: it has a parent (but for the root),
// children drawn over it in order, bounds in its parent's coordinates, a
// layout and a background, paints itself with cairo and takes mouse and
// keyboard events. Children added as unique_ptr (or raw, unless owned by
// the client) are owned by their parent and deleted with it; a view that
// is owned by the client removes itself from its parent when it goes.
// UI thread only.
class View : public ViewTargeterDelegate, public ui::AcceleratorTarget {
 public:
  enum class FocusBehavior { NEVER, ALWAYS, ACCESSIBILITY_ONLY };

  View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() override;

  // The toolkit name of the class, for logs and tests.
  virtual const char* GetClassName() const;

  // Tree. ----------------------------------------------------------------
  template <typename T>
  T* AddChildView(std::unique_ptr<T> view) {
    T* raw = view.release();
    AddChildViewAtImpl(raw, children_.size());
    return raw;
  }
  template <typename T>
  T* AddChildViewAt(std::unique_ptr<T> view, size_t index) {
    T* raw = view.release();
    AddChildViewAtImpl(raw, index);
    return raw;
  }
  // Takes ownership unless the view is owned by the client.
  View* AddChildView(View* view);
  View* AddChildViewAt(View* view, size_t index);
  // Takes `view` out of the children without deleting it; nothing when it
  // is not a child.
  void RemoveChildView(View* view);
  template <typename T>
  std::unique_ptr<T> RemoveChildViewT(T* view) {
    RemoveChildView(view);
    return std::unique_ptr<T>(view);
  }
  // Deletes the owned children, takes out the others.
  void RemoveAllChildViews();
  // Moves `view` to `index` (the end when out of range).
  void ReorderChildView(View* view, size_t index);

  const std::vector<View*>& children() const { return children_; }
  View* parent() const { return parent_; }
  bool Contains(const View* view) const;
  // The position among the parent's children, or -1.
  int GetIndexInParent() const;

  // A view owned by the client is never deleted by its parent.
  void set_owned_by_client() { owned_by_client_ = true; }
  bool owned_by_client() const { return owned_by_client_; }

  // The widget of the tree, null while the view is not in one.
  virtual Widget* GetWidget();
  virtual const Widget* GetWidget() const;
  FocusManager* GetFocusManager();

  // Geometry. -------------------------------------------------------------
  void SetBounds(int x, int y, int width, int height);
  void SetBoundsRect(const gfx::Rect& bounds);
  void SetSize(const gfx::Size& size);
  void SetPosition(const gfx::Point& position);
  const gfx::Rect& bounds() const { return bounds_; }
  int x() const { return bounds_.x(); }
  int y() const { return bounds_.y(); }
  int width() const { return bounds_.width(); }
  int height() const { return bounds_.height(); }
  const gfx::Size& size() const { return bounds_.size(); }
  gfx::Rect GetLocalBounds() const { return gfx::Rect(size()); }
  // The local bounds without the view's insets.
  gfx::Rect GetContentsBounds() const;
  void SetInsets(const gfx::Insets& insets);
  const gfx::Insets& GetInsets() const { return insets_; }
  gfx::Rect GetBoundsInScreen() const;

  // Coordinates. A null source or target stands for the widget's root.
  static void ConvertPointToTarget(const View* source,
                                   const View* target,
                                   gfx::Point* point);
  static gfx::Rect ConvertRectToTarget(const View* source,
                                       const View* target,
                                       const gfx::Rect& rect);
  static void ConvertPointToWidget(const View* source, gfx::Point* point);
  static void ConvertPointFromWidget(const View* target, gfx::Point* point);
  static void ConvertPointToScreen(const View* source, gfx::Point* point);
  static void ConvertPointFromScreen(const View* target, gfx::Point* point);

  // Sizes. -----------------------------------------------------------------
  gfx::Size GetPreferredSize() const;
  void SetPreferredSize(const gfx::Size& size);
  virtual gfx::Size GetMinimumSize() const;
  // Empty means no maximum.
  virtual gfx::Size GetMaximumSize() const;
  virtual int GetHeightForWidth(int width) const;
  // Tells the parent that the preferred size changed.
  void PreferredSizeChanged();

  // Layout. ----------------------------------------------------------------
  // Places the children (through the layout manager by default).
  virtual void Layout();
  // Lays out this view when it was invalidated, then the children that
  // need it. The widget runs it before painting; a size change runs it.
  void LayoutIfNeeded();
  // Marks this view and its ancestors for layout; the widget lays out
  // before it paints.
  void InvalidateLayout();
  bool needs_layout() const { return needs_layout_; }
  template <typename T>
  T* SetLayoutManager(std::unique_ptr<T> manager) {
    T* raw = manager.get();
    SetLayoutManagerImpl(std::move(manager));
    return raw;
  }
  LayoutManager* GetLayoutManager() const { return layout_manager_.get(); }

  // Visibility and state. ---------------------------------------------------
  virtual void SetVisible(bool visible);
  bool GetVisible() const { return visible_; }
  // Visible with all its ancestors, and in a widget.
  bool IsDrawn() const;
  void SetEnabled(bool enabled);
  bool GetEnabled() const { return enabled_; }
  void SetCanProcessEventsWithinSubtree(bool can) {
    can_process_events_within_subtree_ = can;
  }
  bool CanProcessEventsWithinSubtree() const {
    return can_process_events_within_subtree_;
  }

  // Painting. --------------------------------------------------------------
  void SetBackground(std::unique_ptr<Background> background);
  Background* background() const { return background_.get(); }
  // Paints this view and its children, in the parent's coordinates.
  void Paint(gfx::Canvas* canvas);
  void SchedulePaint();
  void SchedulePaintInRect(const gfx::Rect& rect);

  // Events. ----------------------------------------------------------------
  View* GetEventHandlerForPoint(const gfx::Point& point);
  View* GetEventHandlerForRect(const gfx::Rect& rect);
  // Whether the view takes events at `point` (its own coordinates).
  virtual bool HitTestPoint(const gfx::Point& point) const;
  bool HitTestRect(const gfx::Rect& rect) const;
  // Answer true to take the press (and the drags and the release after
  // it).
  virtual bool OnMousePressed(const ui::MouseEvent& event);
  virtual bool OnMouseDragged(const ui::MouseEvent& event);
  virtual void OnMouseReleased(const ui::MouseEvent& event);
  virtual void OnMouseMoved(const ui::MouseEvent& event);
  virtual void OnMouseEntered(const ui::MouseEvent& event);
  virtual void OnMouseExited(const ui::MouseEvent& event);
  // Answer true when the view used the wheel (else its parent gets it).
  virtual bool OnMouseWheel(const ui::MouseWheelEvent& event);
  // A touchpad pinch over the view (in its coordinates); true when it
  // took it.
  virtual bool OnPinch(const ui::PinchEvent& event);
  virtual bool OnKeyPressed(const ui::KeyEvent& event);
  virtual bool OnKeyReleased(const ui::KeyEvent& event);
  // Drags from other programs over the view (`point` in its own
  // coordinates). Answer the operation a drop would do (ui::DragOperation),
  // or -1 when the view takes no drops (its parent is asked then).
  virtual int OnDragUpdated(const ui::DropData& data, const gfx::Point& point);
  virtual void OnDragExited();
  // Returns the operation done.
  virtual int OnPerformDrop(const ui::DropData& data, const gfx::Point& point);
  // Text from the window's input method, for the focused view (UTF-8):
  // the text being composed (empty when the composition was given up),
  // and text committed. Answer whether the view takes input method text.
  virtual bool OnImeComposition(const std::string& text);
  virtual bool OnImeCommit(const std::string& text);

  // ui::AcceleratorTarget:
  bool AcceleratorPressed(const ui::Accelerator& accelerator) override;
  bool CanHandleAccelerators() const override;

  // Focus. -----------------------------------------------------------------
  void SetFocusBehavior(FocusBehavior behavior);
  FocusBehavior GetFocusBehavior() const { return focus_behavior_; }
  bool IsFocusable() const;
  void RequestFocus();
  bool HasFocus() const;

  // Accessibility. ----------------------------------------------------------
  // A view without a role (kUnknown) is not shown to assistive technology.
  void SetAccessibleRole(ax::mojom::Role role) { accessible_role_ = role; }
  ax::mojom::Role GetAccessibleRole() const { return accessible_role_; }
  void SetAccessibleName(const std::u16string& name) {
    accessible_name_ = name;
  }
  const std::u16string& GetAccessibleName() const { return accessible_name_; }
  // What assistive technology reads of the view: its role and name, its
  // bounds on the screen and the focusable, focused, invisible and
  // disabled states. Subclasses add their own states.
  virtual void GetAccessibleNodeData(ui::AXNodeData* node_data) const;
  // Tells the event listeners (AXEventManager) and, with
  // `send_native_event`, the desktop's accessibility bridge once it has
  // asked for this view.
  void NotifyAccessibilityEvent(ax::mojom::Event event, bool send_native_event);
  ViewAccessibility& GetViewAccessibility();

  // Observers. -------------------------------------------------------------
  void AddObserver(ViewObserver* observer);
  void RemoveObserver(ViewObserver* observer);

  // The widget's theme changed; passed down the tree.
  void PropagateThemeChanged();

 protected:
  virtual gfx::Size CalculatePreferredSize() const;
  virtual void OnBoundsChanged(const gfx::Rect& previous_bounds) {}
  virtual void OnPaint(gfx::Canvas* canvas);
  virtual void OnPaintBackground(gfx::Canvas* canvas);
  virtual void PaintChildren(gfx::Canvas* canvas);
  virtual void ChildPreferredSizeChanged(View* child);
  virtual void OnFocus() {}
  virtual void OnBlur() {}
  virtual void OnThemeChanged() {}
  virtual void OnEnabledChanged() {}
  virtual void VisibilityChanged(View* starting_from, bool is_visible) {}
  // The view joined or left a tree that is in a widget.
  virtual void AddedToWidget() {}
  virtual void RemovedFromWidget() {}

  // Which delegate decides event targets for this subtree.
  void SetTargeterDelegate(ViewTargeterDelegate* delegate) {
    targeter_delegate_ = delegate;
  }

 private:
  friend class FocusManager;
  friend class Widget;

  void AddChildViewAtImpl(View* view, size_t index);
  void SetLayoutManagerImpl(std::unique_ptr<LayoutManager> manager);
  void NotifyAddedToWidget();
  void NotifyRemovedFromWidget(Widget* widget);
  void Blur() { OnBlur(); }
  void Focus() { OnFocus(); }

  View* parent_ = nullptr;
  std::vector<View*> children_;
  bool owned_by_client_ = false;

  gfx::Rect bounds_;
  gfx::Insets insets_;
  std::optional<gfx::Size> preferred_size_;
  bool visible_ = true;
  bool enabled_ = true;
  bool needs_layout_ = true;
  bool can_process_events_within_subtree_ = true;
  FocusBehavior focus_behavior_ = FocusBehavior::NEVER;

  std::unique_ptr<LayoutManager> layout_manager_;
  std::unique_ptr<Background> background_;
  ViewTargeterDelegate* targeter_delegate_ = this;
  base::ObserverList<ViewObserver> observers_;
  ax::mojom::Role accessible_role_ = ax::mojom::Role::kUnknown;
  std::u16string accessible_name_;
  // Made when first asked for.
  std::unique_ptr<ViewAccessibility> view_accessibility_;
};

}  // namespace views

#endif  // UI_VIEWS_VIEW_H_

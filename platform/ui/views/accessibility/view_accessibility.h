#ifndef UI_VIEWS_ACCESSIBILITY_VIEW_ACCESSIBILITY_H_
#define UI_VIEWS_ACCESSIBILITY_VIEW_ACCESSIBILITY_H_

#include <string>

#include "ui/accessibility/ax_enums.h"

typedef struct _AtkObject AtkObject;

namespace views {

class View;

// A view as the desktop's accessibility bridge (ATK) sees it: an
// AtkObject made on first request, whose role, name, states, extents,
// children and selection are read from the view's node data when asked,
// and which raises the ATK signals of the view's events. Owned by its
// view; once the view goes, the object (which ATK may still hold) is
// defunct.
class ViewAccessibility {
 public:
  explicit ViewAccessibility(View* view);
  ViewAccessibility(const ViewAccessibility&) = delete;
  ViewAccessibility& operator=(const ViewAccessibility&) = delete;
  ~ViewAccessibility();

  View* view() const { return view_; }
  // Made on first use; owned here (not a new reference).
  AtkObject* GetNativeObject();
  // Null until GetNativeObject: nothing listens before.
  AtkObject* native_object_if_made() const { return atk_; }

  // Raises the ATK signals that stand for `event`.
  void OnEvent(ax::mojom::Event event);

  // What ATK reads; for the object's own functions.
  const char* NameForAtk();
  // The first view up the tree whose own object ATK sees as its parent
  // (null: the top, under the desktop's root).
  View* AccessibleParentView() const;

 private:
  View* const view_;
  AtkObject* atk_ = nullptr;
  std::string name_;
  // Whether ATK was last told that this view is selected.
  bool reported_selected_ = false;
};

}  // namespace views

#endif  // UI_VIEWS_ACCESSIBILITY_VIEW_ACCESSIBILITY_H_

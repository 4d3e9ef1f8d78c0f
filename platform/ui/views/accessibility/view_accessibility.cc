/*
 * Exposes views to ATK through a GObject type whose functions find the owning ViewAccessibility
 * and read the view's current state when asked. Objects are made lazily, as ATK walks from a view
 * to its parent or children, and point back to their owner with a raw pointer. The owner's
 * destructor clears that pointer, after which the functions give empty or defunct answers. OnEvent
 * works in the other direction: it turns view events into ATK signals, and does nothing for a view
 * whose object was not made.
 */
#include "ui/views/accessibility/view_accessibility.h"

#include <atk/atk.h>

#include "base/strings/utf_string_conversions.h"
#include "ui/accessibility/ax_node_data.h"
#include "ui/views/view.h"

namespace views {

namespace {

struct ViewAtkObject {
  // Has to be the first member: GObject casts between pointers to this struct and to AtkObject, as
  // the functions below do.
  AtkObject parent;
  // Null once the view is gone.
  ViewAccessibility* owner;
};

struct ViewAtkObjectClass {
  AtkObjectClass parent_class;
};

void ViewAtkComponentInit(AtkComponentIface* iface);
void ViewAtkSelectionInit(AtkSelectionIface* iface);

// Defines view_atk_object_get_type and attaches both interfaces. It relies on view_atk_object_init
// and view_atk_object_class_init having exactly these names.
G_DEFINE_TYPE_WITH_CODE(ViewAtkObject,
                        view_atk_object,
                        ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT,
                                              ViewAtkComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION,
                                                  ViewAtkSelectionInit))

View* ViewOf(gpointer object) {
  // The object can outlive its view while a client holds a reference, so callers have to handle a
  // null result.
  ViewAccessibility* owner = reinterpret_cast<ViewAtkObject*>(object)->owner;
  return owner ? owner->view() : nullptr;
}

ui::AXNodeData DataOf(View* view) {
  ui::AXNodeData data;
  view->GetAccessibleNodeData(&data);
  return data;
}

AtkRole AtkRoleFor(ax::mojom::Role role) {
  using R = ax::mojom::Role;
  switch (role) {
    case R::kButton: return ATK_ROLE_PUSH_BUTTON;
    case R::kDialog: return ATK_ROLE_DIALOG;
    case R::kGroup:
    case R::kPane: return ATK_ROLE_PANEL;
    case R::kMenu: return ATK_ROLE_MENU;
    case R::kMenuBar: return ATK_ROLE_MENU_BAR;
    case R::kMenuItem: return ATK_ROLE_MENU_ITEM;
    case R::kStaticText: return ATK_ROLE_LABEL;
    case R::kWindow: return ATK_ROLE_WINDOW;
    case R::kNone:
    case R::kUnknown: return ATK_ROLE_UNKNOWN;
  }
  // Reached just for a value outside the enumerators above. Without a default label the compiler
  // can warn when a new role is left out of the switch.
  return ATK_ROLE_UNKNOWN;
}

AtkObject* NativeObjectOf(View* view) {
  return view->GetViewAccessibility().GetNativeObject();
}

const gchar* GetName(AtkObject* object) {
  ViewAccessibility* owner = reinterpret_cast<ViewAtkObject*>(object)->owner;
  // The text belongs to the ViewAccessibility, and the pointer holds until the next request for
  // this view's name or the end of the view.
  return owner ? owner->NameForAtk() : nullptr;
}

gint GetNChildren(AtkObject* object) {
  View* view = ViewOf(object);
  return view ? static_cast<gint>(view->children().size()) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) {
  View* view = ViewOf(object);
  if (!view || index < 0 ||
      static_cast<size_t>(index) >= view->children().size())
    return nullptr;
  // ATK expects a reference of its own from ref_child, while GetNativeObject returns the one its
  // owner keeps. Without the extra reference the caller's unref would free an object still in use.
  return static_cast<AtkObject*>(
      g_object_ref(NativeObjectOf(view->children()[index])));
}

AtkObject* GetParent(AtkObject* object) {
  ViewAccessibility* owner = reinterpret_cast<ViewAtkObject*>(object)->owner;
  if (!owner) return nullptr;
  View* parent = owner->AccessibleParentView();
  // get_parent, unlike ref_child, returns a borrowed pointer, so no reference is added here.
  return parent ? NativeObjectOf(parent) : atk_get_root();
}

gint GetIndexInParent(AtkObject* object) {
  ViewAccessibility* owner = reinterpret_cast<ViewAtkObject*>(object)->owner;
  // A top view also answers -1, because its index in the view tree would count children of a
  // parent that ATK does not see.
  if (!owner || !owner->AccessibleParentView()) return -1;
  return owner->view()->GetIndexInParent();
}

AtkRole GetRole(AtkObject* object) {
  View* view = ViewOf(object);
  return view ? AtkRoleFor(DataOf(view).role) : ATK_ROLE_INVALID;
}

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  View* view = ViewOf(object);
  if (!view) {
    // DEFUNCT is the one state reported once the view is gone, since there is no node data left to
    // read.
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  using S = ax::mojom::State;
  const ui::AXNodeData data = DataOf(view);
  // The node data records the negative here, so each pair of ATK states is set when the flag is
  // absent. An invisible view is still counted by GetNChildren, but lacks VISIBLE and SHOWING.
  if (!data.HasState(S::kInvisible)) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  if (!data.HasState(S::kDisabled)) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  const std::pair<S, AtkStateType> kStates[] = {
      {S::kFocusable, ATK_STATE_FOCUSABLE},
      {S::kFocused, ATK_STATE_FOCUSED},
      {S::kSelectable, ATK_STATE_SELECTABLE},
      {S::kSelected, ATK_STATE_SELECTED},
  };
  for (const auto& [state, atk_state] : kStates) {
    if (data.HasState(state)) atk_state_set_add_state(states, atk_state);
  }
  return states;
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width,
                gint* height, AtkCoordType coord_type) {
  *x = *y = *width = *height = 0;
  View* view = ViewOf(component);
  if (!view) return;
  // The bounds start out in screen coordinates, and the window and parent cases subtract an origin
  // from them. A view at x 130 under a root at x 100 gets x 30 relative to the window.
  gfx::Rect bounds = DataOf(view).bounds;
  if (coord_type == ATK_XY_WINDOW) {
    // Relative to the view's window: where the tree's root is.
    View* root = view;
    while (root->parent()) root = root->parent();
    const gfx::Rect root_bounds = root->GetBoundsInScreen();
    bounds.Offset(-root_bounds.x(), -root_bounds.y());
  } else if (coord_type == ATK_XY_PARENT) {
    // Without an accessible parent the screen coordinates stand unchanged.
    if (View* parent =
            view->GetViewAccessibility().AccessibleParentView()) {
      const gfx::Rect parent_bounds = DataOf(parent).bounds;
      bounds.Offset(-parent_bounds.x(), -parent_bounds.y());
    }
  }
  *x = bounds.x();
  *y = bounds.y();
  *width = bounds.width();
  *height = bounds.height();
}

void ViewAtkComponentInit(AtkComponentIface* iface) {
  iface->get_extents = GetExtents;
}

// The children that are selected, in order.
std::vector<View*> SelectedChildren(View* view) {
  std::vector<View*> selected;
  // A defunct object thus has a selection count of 0, and RefSelection finds no index in range.
  if (!view) return selected;
  for (View* child : view->children()) {
    if (DataOf(child).HasState(ax::mojom::State::kSelected))
      selected.push_back(child);
  }
  return selected;
}

AtkObject* RefSelection(AtkSelection* selection, gint index) {
  const std::vector<View*> selected = SelectedChildren(ViewOf(selection));
  // The index counts selected children alone: with children 1 and 3 selected, index 1 means child
  // 3.
  if (index < 0 || static_cast<size_t>(index) >= selected.size())
    return nullptr;
  return static_cast<AtkObject*>(
      g_object_ref(NativeObjectOf(selected[index])));
}

gint GetSelectionCount(AtkSelection* selection) {
  return static_cast<gint>(SelectedChildren(ViewOf(selection)).size());
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
  View* view = ViewOf(selection);
  // Here the index runs over all the children, selected or not, unlike the one RefSelection takes.
  if (!view || index < 0 ||
      static_cast<size_t>(index) >= view->children().size())
    return FALSE;
  return DataOf(view->children()[index])
      .HasState(ax::mojom::State::kSelected);
}

void ViewAtkSelectionInit(AtkSelectionIface* iface) {
  iface->ref_selection = RefSelection;
  iface->get_selection_count = GetSelectionCount;
  iface->is_child_selected = IsChildSelected;
}

void view_atk_object_class_init(ViewAtkObjectClass* klass) {
  // Functions not replaced below keep the defaults inherited from AtkObject.
  AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
  atk_class->get_name = GetName;
  atk_class->get_n_children = GetNChildren;
  atk_class->ref_child = RefChild;
  atk_class->get_parent = GetParent;
  atk_class->get_index_in_parent = GetIndexInParent;
  atk_class->get_role = GetRole;
  atk_class->ref_state_set = RefStateSet;
}

void view_atk_object_init(ViewAtkObject* object) {
  object->owner = nullptr;
}

}  // namespace

ViewAccessibility::ViewAccessibility(View* view) : view_(view) {}

ViewAccessibility::~ViewAccessibility() {
  if (!atk_) return;
  // Cleared before the signal goes out, because a listener may call straight back into the object
  // and must find it defunct instead of reaching a view that is being destroyed.
  reinterpret_cast<ViewAtkObject*>(atk_)->owner = nullptr;
  atk_object_notify_state_change(atk_, ATK_STATE_DEFUNCT, TRUE);
  // Drops the reference held since GetNativeObject; the object lives on for as long as others hold
  // theirs.
  g_object_unref(atk_);
}

AtkObject* ViewAccessibility::GetNativeObject() {
  if (!atk_) {
    atk_ = ATK_OBJECT(g_object_new(view_atk_object_get_type(), nullptr));
    // Until this is set the object would answer as defunct, so it is linked before anyone else
    // gets the pointer.
    reinterpret_cast<ViewAtkObject*>(atk_)->owner = this;
  }
  return atk_;
}

const char* ViewAccessibility::NameForAtk() {
  // Stored in a member because ATK receives a bare pointer and does not free it; a local string
  // would be gone on return.
  name_ = base::UTF16ToUTF8(DataOf(view_).name);
  return name_.c_str();
}

View* ViewAccessibility::AccessibleParentView() const {
  // A view without a role of its own (a window's root) is not shown to
  // ATK: the tree starts at the first view that has one.
  View* parent = view_->parent();
  if (!parent || DataOf(parent).role == ax::mojom::Role::kUnknown)
    return nullptr;
  return parent;
}

void ViewAccessibility::OnEvent(ax::mojom::Event event) {
  // Also leaves reported_selected_ untouched, so the flag records just what was signalled.
  if (!atk_) return;
  using E = ax::mojom::Event;
  switch (event) {
    case E::kSelection: {
      // The selection moved to this view: its siblings that were told
      // they were selected hear otherwise.
      if (View* parent = view_->parent()) {
        for (View* sibling : parent->children()) {
          ViewAccessibility& other = sibling->GetViewAccessibility();
          // The flag limits the signals to siblings that were reported as selected: moving from
          // item 1 to item 3 deselects item 1 and leaves the others quiet.
          if (sibling == view_ || !other.reported_selected_) continue;
          other.reported_selected_ = false;
          if (other.atk_)
            atk_object_notify_state_change(other.atk_, ATK_STATE_SELECTED,
                                           FALSE);
        }
        // Checked first because NativeObjectOf would otherwise make an object for a parent that is
        // kept out of the ATK tree.
        if (AccessibleParentView())
          g_signal_emit_by_name(NativeObjectOf(parent), "selection-changed");
      }
      reported_selected_ = true;
      atk_object_notify_state_change(atk_, ATK_STATE_SELECTED, TRUE);
      break;
    }
    case E::kMenuStart:
    case E::kMenuPopupStart:
      atk_object_notify_state_change(atk_, ATK_STATE_SHOWING, TRUE);
      atk_object_notify_state_change(atk_, ATK_STATE_VISIBLE, TRUE);
      break;
    case E::kMenuEnd:
    case E::kMenuPopupEnd:
      atk_object_notify_state_change(atk_, ATK_STATE_SHOWING, FALSE);
      atk_object_notify_state_change(atk_, ATK_STATE_VISIBLE, FALSE);
      break;
    case E::kFocus:
      atk_object_notify_state_change(atk_, ATK_STATE_FOCUSED, TRUE);
      break;
    case E::kBlur:
      atk_object_notify_state_change(atk_, ATK_STATE_FOCUSED, FALSE);
      break;
    case E::kChildrenChanged:
      g_signal_emit_by_name(atk_, "visible-data-changed");
      break;
    // Nothing is signalled for these; a client sees changed states the next time it asks through
    // RefStateSet.
    case E::kStateChanged:
    case E::kNone:
      break;
  }
}

}  // namespace views

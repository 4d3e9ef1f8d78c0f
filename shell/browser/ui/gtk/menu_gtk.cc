/*
 * Turns a menu model into a tree of GTK menu items and carries choices made in GTK back to it.
 * Building walks the model recursively and marks each item with its model and index; refreshing
 * and activation both find their way back through these two marks. A choice goes from GTK's
 * "activate" signal through a thunk to the menu object, which drops activations that are no
 * choices, and then to the model with event flags. One flag, shared by pointer, mutes that path
 * while check marks are set. Models are held as raw pointers, so they must outlive the menu.
 */
#include "shell/browser/ui/gtk/menu_gtk.h"

#include <map>
#include <string>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/ui/gtk_util.h"
#include "ui/base/models/menu_model.h"
#include "ui/base/mnemonic_util.h"
#include "ui/base/x/x11_util.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/widget/gdk_event_conversion.h"

namespace gtk_menu {

namespace {

// The model pointer is stored under this key without a destroy notify: the item does not own its
// model.
constexpr char kModelKey[] = "model";
constexpr char kMenuIdKey[] = "menu-id";

// A heap copy of the callback, so that a plain C signal handler can reach it through its data
// pointer.
struct ActivateData {
  ActivateCallback callback;
};

void OnActivateThunk(GtkWidget* widget, gpointer data) {
  static_cast<ActivateData*>(data)->callback.Run(widget);
}

// Null for a widget that was never marked; callers check for it.
ui::MenuModel* ModelOf(GtkWidget* widget) {
  return static_cast<ui::MenuModel*>(
      g_object_get_data(G_OBJECT(widget), kModelKey));
}

// Refreshes the items of `menu`, asking their model for all their states
// in one run: its delegate may answer them from one snapshot.
void RefreshItemsOf(GtkWidget* menu, gpointer block_activation) {
  ui::MenuModel* model = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  // The items of one menu come from one model, so the first marked child speaks for all. An empty
  // menu has none, and then no run is opened.
  for (GList* child = children; child && !model; child = child->next)
    model = ModelOf(GTK_WIDGET(child->data));
  // Frees the list only; the children belong to the container.
  g_list_free(children);
  if (model)
    model->WillQueryItemStates();
  // SetMenuItemInfo() comes back to this function for submenus, so a submenu's run opens and
  // closes inside its parent's.
  gtk_container_foreach(GTK_CONTAINER(menu), &SetMenuItemInfo,
                        block_activation);
  if (model)
    model->DidQueryItemStates();
}

// Returns a new image whose floating reference the menu item takes over, or null for an empty icon
// or a failed conversion.
GtkWidget* ImageOfIcon(const gfx::Image& icon) {
  if (icon.IsEmpty())
    return nullptr;
  GdkPixbuf* pixbuf =
      gtk_util::PixbufFromBitmap(icon.AsImageSkia().GetRepresentation(1.0f));
  if (!pixbuf)
    return nullptr;
  GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
  // The image holds its own reference to the pixbuf; this drops the one from the conversion.
  g_object_unref(pixbuf);
  return image;
}

// The kind of item is settled here: without an image it is a plain item, and SetMenuItemInfo()
// replaces images on image items only.
GtkWidget* BuildMenuItemWithImage(const std::string& label,
                                  const gfx::Image& icon) {
  GtkWidget* image = ImageOfIcon(icon);
  if (!image)
    return gtk_menu_item_new_with_mnemonic(label.c_str());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* item = gtk_image_menu_item_new_with_mnemonic(label.c_str());
  gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item), image);
  // Otherwise the desktop's setting for images in menus could hide the icon.
  gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return item;
}

// `model` is asked for visibility only; when it is null the item is shown.
void AppendItemToGtkMenu(ui::MenuModel* model,
                         size_t index,
                         GtkWidget* menu,
                         GtkWidget* item,
                         const ActivateCallback& callback,
                         std::vector<ui::ScopedGSignal>* signals) {
  // Stored plus one because absent data reads as null: index 0 becomes 1, and GetMenuIdOfItem()
  // can tell it from no mark.
  g_object_set_data(G_OBJECT(item), kMenuIdKey,
                    reinterpret_cast<gpointer>(static_cast<intptr_t>(index + 1)));
  // An item with a submenu opens it and is no command, so it gets no handler. Its submenu must
  // therefore be attached before this call.
  if (!gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
    // The data lives as long as the connection.
    auto* data = new ActivateData{callback};
    g_object_set_data_full(G_OBJECT(item), "activate-data", data,
                           [](gpointer d) {
                             delete static_cast<ActivateData*>(d);
                           });
    signals->emplace_back(item, "activate", G_CALLBACK(&OnActivateThunk),
                          data);
  }
  if (!model || model->IsVisibleAt(index))
    gtk_widget_show(item);
  // In order: added front first, items cost GTK more to restyle than its
  // walk of its own list to the end.
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

}  // namespace

// GTK takes a single underscore as the mark of a mnemonic, which is why underscores of the text
// itself have to come out doubled.
std::string ConvertLabel(const std::u16string& label) {
  return ui::ConvertAcceleratorsFromWindowsStyle(base::UTF16ToUTF8(label));
}

// Sets no check marks or sensitivity on the items of `menu` itself: the caller has to refresh
// afterwards, as the submenu branch below and MenuGtk's constructor do.
void BuildSubmenuFromModel(ui::MenuModel* model,
                           GtkWidget* menu,
                           const ActivateCallback& callback,
                           bool* block_activation,
                           std::vector<ui::ScopedGSignal>* signals) {
  // The first item of each group id. Local to this call, so groups do not reach into submenus.
  // With ids 5, 5, 7 the first item opens a group, the second joins it and the third opens
  // another.
  std::map<int, GtkWidget*> radio_groups;
  // The items' states are asked in one run, closed while a submenu's
  // script runs: it may change them.
  model->WillQueryItemStates();
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    const std::string label = ConvertLabel(model->GetLabelAt(i));
    GtkWidget* item = nullptr;
    switch (model->GetTypeAt(i)) {
      case ui::MenuModel::TYPE_CHECK:
        item = gtk_check_menu_item_new_with_mnemonic(label.c_str());
        break;
      case ui::MenuModel::TYPE_RADIO: {
        auto group = radio_groups.find(model->GetGroupIdAt(i));
        if (group != radio_groups.end()) {
          item = gtk_radio_menu_item_new_with_mnemonic_from_widget(
              GTK_RADIO_MENU_ITEM(group->second), label.c_str());
        } else {
          item = gtk_radio_menu_item_new_with_mnemonic(nullptr, label.c_str());
          radio_groups[model->GetGroupIdAt(i)] = item;
        }
        break;
      }
      case ui::MenuModel::TYPE_SEPARATOR:
        item = gtk_separator_menu_item_new();
        break;
      // Commands and the parents of submenus alike.
      default:
        item = BuildMenuItemWithImage(label, model->GetIconAt(i));
        break;
    }

    if (model->GetTypeAt(i) == ui::MenuModel::TYPE_SUBMENU) {
      GtkWidget* submenu = gtk_menu_new();
      ui::MenuModel* submenu_model = model->GetSubmenuModelAt(i);
      // Without a model the item still gets a submenu, an empty one.
      if (submenu_model) {
        BuildSubmenuFromModel(submenu_model, submenu, callback,
                              block_activation, signals);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      // Comes before MenuWillShow(), so what that call changes is picked up by a later refresh.
      RefreshItemsOf(submenu, block_activation);
      if (submenu_model) {
        model->DidQueryItemStates();
        submenu_model->MenuWillShow();
        model->WillQueryItemStates();
      }
    }

    // Shortcuts are drawn only where the display takes direct X11 calls.
    // They are shown, not bound: GTK binds a widget's accelerators only
    // through a group, and a menu of the tray has no window to hold one.
    ui::Accelerator accelerator;
    // A separator has no label child and fails the type check below.
    GtkWidget* accel_label = gtk_bin_get_child(GTK_BIN(item));
    if (ui::IsX11() && GTK_IS_ACCEL_LABEL(accel_label) &&
        model->GetAcceleratorAt(i, &accelerator)) {
      // The keyval is asked for without Shift, which goes into the modifiers instead: Ctrl+Shift+S
      // becomes the key `s` with the Control and Shift masks.
      gtk_accel_label_set_accel(
          GTK_ACCEL_LABEL(accel_label),
          views::GdkKeyvalFromKeyboardCode(accelerator.key_code(), false),
          static_cast<GdkModifierType>(
              views::GdkModifiersFromEventFlags(accelerator.modifiers())));
    }

    g_object_set_data(G_OBJECT(item), kModelKey, model);
    AppendItemToGtkMenu(model, i, menu, item, callback, signals);
  }
  model->DidQueryItemStates();
}

// Leaves `*index` untouched when it returns false.
bool GetMenuIdOfItem(GtkWidget* widget, size_t* index) {
  const intptr_t id = reinterpret_cast<intptr_t>(
      g_object_get_data(G_OBJECT(widget), kMenuIdKey));
  if (id <= 0)
    return false;
  *index = static_cast<size_t>(id - 1);
  return true;
}

void SetMenuItemInfo(GtkWidget* widget, gpointer block_activation_ptr) {
  // Separators stay as they were built, visibility included.
  if (GTK_IS_SEPARATOR_MENU_ITEM(widget))
    return;
  size_t index = 0;
  ui::MenuModel* model = ModelOf(widget);
  // The model may have fewer items now than when the menu was built; an index past its end is
  // skipped.
  if (!GetMenuIdOfItem(widget, &index) || !model ||
      index >= model->GetItemCount()) {
    return;
  }
  auto* block_activation = static_cast<bool*>(block_activation_ptr);

  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // Changing the state makes GTK activate the item (and the others of
    // its radio group): those are no choices.
    *block_activation = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget),
                                   model->IsItemCheckedAt(index));
    *block_activation = false;
  }

  if (GTK_IS_MENU_ITEM(widget)) {
    gtk_widget_set_sensitive(widget, model->IsEnabledAt(index));
    if (model->IsVisibleAt(index)) {
      // A hidden item is not relabelled; it catches up in the refresh that shows it.
      if (model->IsItemDynamicAt(index)) {
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget),
                                ConvertLabel(model->GetLabelAt(index)).c_str());
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GTK_IS_IMAGE_MENU_ITEM(widget)) {
          // An icon that has become empty gives null, which clears the image.
          gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget),
                                        ImageOfIcon(model->GetIconAt(index)));
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
      }
      gtk_widget_show(widget);
    } else {
      gtk_widget_hide(widget);
    }

    // Done for hidden and disabled items too, so the whole tree is current after one refresh.
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
      RefreshItemsOf(submenu, block_activation_ptr);
  }
}

void ActivateFromGtkEvent(ui::MenuModel* model, size_t index) {
  // A copy that must be freed, or null when GTK is handling no event. For null, and for events
  // other than a button release, the flags stay 0.
  GdkEvent* event = gtk_get_current_event();
  int flags = 0;
  if (event) {
    // Of a click: its buttons, Shift, Control, Alt and Caps Lock.
    if (event->type == GDK_BUTTON_RELEASE) {
      // The state in a release event still includes the button being released, so the click's own
      // button is among the flags.
      flags = views::EventFlagsFromGdkState(event->button.state) &
              (ui::EF_SHIFT_DOWN | ui::EF_CAPS_LOCK_ON | ui::EF_CONTROL_DOWN |
               ui::EF_ALT_DOWN | ui::EF_LEFT_MOUSE_BUTTON |
               ui::EF_MIDDLE_MOUSE_BUTTON | ui::EF_RIGHT_MOUSE_BUTTON);
    }
    gdk_event_free(event);
  }
  model->ActivatedAt(index, flags);
}

}  // namespace gtk_menu

namespace kestrune {

MenuGtk::MenuGtk(ui::MenuModel* model)
    : model_(model), menu_(gtk_menu_new()) {
  // A new menu has a floating reference; sinking it makes this object an owner, matched by the
  // unref in the destructor.
  g_object_ref_sink(menu_);
  if (model_) {
    gtk_menu::BuildSubmenuFromModel(
        model_, menu_,
        base::BindRepeating(&MenuGtk::OnItemActivate, base::Unretained(this)),
        &block_activation_, &signals_);
    // Building leaves the top menu's check marks and sensitivity unset. This sets them and also
    // picks up what MenuWillShow() changed in submenus.
    Refresh();
  }
}

MenuGtk::~MenuGtk() {
  // Destroying takes the menu apart, but the reference held here keeps the object itself until the
  // unref below.
  gtk_widget_destroy(menu_);
  signals_.clear();
  g_object_unref(menu_);
}

void MenuGtk::Refresh() {
  gtk_menu::RefreshItemsOf(menu_, &block_activation_);
}

void MenuGtk::OnItemActivate(GtkWidget* widget) {
  // Set while SetMenuItemInfo() changes a check mark, which GTK reports through the same signal as
  // a choice.
  if (block_activation_)
    return;
  ui::MenuModel* model = gtk_menu::ModelOf(widget);
  if (!model)
    return;
  // A radio item being deselected.
  if (GTK_IS_RADIO_MENU_ITEM(widget) &&
      !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget))) {
    return;
  }
  size_t index = 0;
  if (!gtk_menu::GetMenuIdOfItem(widget, &index) ||
      index >= model->GetItemCount()) {
    return;
  }
  // GTK activates insensitive items through key bindings too.
  if (model->IsEnabledAt(index))
    gtk_menu::ActivateFromGtkEvent(model, index);
}

}  // namespace kestrune

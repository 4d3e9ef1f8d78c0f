/*
 * Publishes a menu model on the session's D-Bus as a tree of libdbusmenu items, so that the
 * desktop can draw the menu itself. The library is looked up at run time, and a server is made
 * only when every entry point was found; without one, setting a model does nothing. SetModel
 * builds just the top level, and a submenu's items are built when the desktop says it is about to
 * show. Each item other than a separator carries a weak pointer to its model and its position
 * there, which the signal handlers check again before they act, since the model may have changed
 * or gone.
 */
#include "shell/browser/ui/dbusmenu_export.h"

#include <dlfcn.h>
#include <gdk/gdk.h>

#include "base/memory/weak_ptr.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "ui/base/accelerators/accelerator.h"
#include "ui/base/mnemonic_util.h"
#include "ui/views/widget/gdk_event_conversion.h"

namespace kestrune {

namespace {

// The entry points of libdbusmenu-glib, found at run time.
struct Dbusmenu {
  // The pointers stay null until GetDbusmenu fills them, and one whose symbol is not found stays
  // null, so nothing here may be called before AllResolved has passed.
  DbusmenuMenuitem* (*menuitem_new)() = nullptr;
  DbusmenuMenuitem* (*menuitem_new_with_id)(gint id) = nullptr;
  gint (*menuitem_get_id)(DbusmenuMenuitem* item) = nullptr;
  GList* (*menuitem_get_children)(DbusmenuMenuitem* item) = nullptr;
  GList* (*menuitem_take_children)(DbusmenuMenuitem* item) = nullptr;
  gboolean (*menuitem_child_append)(DbusmenuMenuitem* item,
                                    DbusmenuMenuitem* child) = nullptr;
  gboolean (*menuitem_property_set)(DbusmenuMenuitem* item,
                                    const gchar* property,
                                    const gchar* value) = nullptr;
  gboolean (*menuitem_property_set_variant)(DbusmenuMenuitem* item,
                                            const gchar* property,
                                            GVariant* value) = nullptr;
  gboolean (*menuitem_property_set_bool)(DbusmenuMenuitem* item,
                                         const gchar* property,
                                         gboolean value) = nullptr;
  gboolean (*menuitem_property_set_int)(DbusmenuMenuitem* item,
                                        const gchar* property,
                                        gint value) = nullptr;
  DbusmenuServer* (*server_new)(const gchar* object) = nullptr;
  void (*server_set_root)(DbusmenuServer* server,
                          DbusmenuMenuitem* root) = nullptr;
};

// F is deduced from the field, so the symbol is cast to whatever signature the field declares. The
// compiler cannot check that against the library: a wrong declaration shows up only when called.
template <typename F>
void Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
}

// Loaded once, whether or not it works; the library stays open.
const Dbusmenu& GetDbusmenu() {
  // A static local is initialised once, even with several threads calling. A failed load is
  // remembered too, so installing the library later has no effect until a restart.
  static const Dbusmenu functions = [] {
    Dbusmenu loaded;
    void* library = dlopen("libdbusmenu-glib.so", RTLD_LAZY);
    // The plain name is usually present only with development packages; the versioned one is what
    // a normal installation has.
    if (!library)
      library = dlopen("libdbusmenu-glib.so.4", RTLD_LAZY);
    if (!library)
      return loaded;
    Resolve(library, "dbusmenu_menuitem_new", &loaded.menuitem_new);
    Resolve(library, "dbusmenu_menuitem_new_with_id",
            &loaded.menuitem_new_with_id);
    Resolve(library, "dbusmenu_menuitem_get_id", &loaded.menuitem_get_id);
    Resolve(library, "dbusmenu_menuitem_get_children",
            &loaded.menuitem_get_children);
    Resolve(library, "dbusmenu_menuitem_take_children",
            &loaded.menuitem_take_children);
    Resolve(library, "dbusmenu_menuitem_child_append",
            &loaded.menuitem_child_append);
    Resolve(library, "dbusmenu_menuitem_property_set",
            &loaded.menuitem_property_set);
    Resolve(library, "dbusmenu_menuitem_property_set_variant",
            &loaded.menuitem_property_set_variant);
    Resolve(library, "dbusmenu_menuitem_property_set_bool",
            &loaded.menuitem_property_set_bool);
    Resolve(library, "dbusmenu_menuitem_property_set_int",
            &loaded.menuitem_property_set_int);
    Resolve(library, "dbusmenu_server_new", &loaded.server_new);
    Resolve(library, "dbusmenu_server_set_root", &loaded.server_set_root);
    return loaded;
  }();
  return functions;
}

// A pointer added to Dbusmenu has to be added here as well, or a library lacking it would pass as
// usable.
bool AllResolved(const Dbusmenu& f) {
  return f.menuitem_new && f.menuitem_new_with_id && f.menuitem_get_id &&
         f.menuitem_get_children && f.menuitem_take_children &&
         f.menuitem_child_append && f.menuitem_property_set &&
         f.menuitem_property_set_variant && f.menuitem_property_set_bool &&
         f.menuitem_property_set_int && f.server_new && f.server_set_root;
}

// GObject data of exported items. The model is held weakly: a submenu's
// model can go while the desktop still has its items.
constexpr char kModelKey[] = "model";
// Holds the item's index plus one, because GObject returns null, that is 0, for data that was
// never set.
constexpr char kMenuIdKey[] = "menu-id";
// Holds the SubmenuStatus text that the submenu's present children were built from.
constexpr char kStatusKey[] = "status";

// The weak pointer lives on the heap as the item's data. GObject calls the deleter when the item
// is finalised or the data is replaced, so nobody else frees it.
void SetModelData(DbusmenuMenuitem* item, KestruneMenuModel* model) {
  g_object_set_data_full(
      G_OBJECT(item), kModelKey,
      new base::WeakPtr<KestruneMenuModel>(model->GetWeakPtr()),
      [](gpointer data) {
        delete static_cast<base::WeakPtr<KestruneMenuModel>*>(data);
      });
}

// Null means either that the item never had a model, as with separators, or that the model has
// since been destroyed. Callers treat both alike.
KestruneMenuModel* GetModelData(DbusmenuMenuitem* item) {
  auto* model = static_cast<base::WeakPtr<KestruneMenuModel>*>(
      g_object_get_data(G_OBJECT(item), kModelKey));
  return model ? model->get() : nullptr;
}

// The index of the item in its model, or -1 when the data is missing or
// the index no longer names an item.
int GetIndexData(DbusmenuMenuitem* item, KestruneMenuModel* model) {
  const intptr_t id = reinterpret_cast<intptr_t>(
      g_object_get_data(G_OBJECT(item), kMenuIdKey));
  // The model may have shrunk since the item was built. With three items left, id 3 gives index 2,
  // while id 4 gives -1.
  if (id <= 0 || static_cast<size_t>(id) > model->GetItemCount())
    return -1;
  return static_cast<int>(id - 1);
}

// What a submenu's exported children were built from.
std::string SubmenuStatus(KestruneMenuModel* model) {
  std::string status;
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    // Packs the type and states into one number, so that a change in any of them changes the text.
    // A visible, enabled, unchecked item adds 8 + 16 = 24 to its type's value. A property that
    // should cause a rebuild when it changes must be included here.
    const int flags = static_cast<int>(model->GetTypeAt(i)) +
                      (model->IsVisibleAt(i) ? 8 : 0) +
                      (model->IsEnabledAt(i) ? 16 : 0) +
                      (model->IsItemCheckedAt(i) ? 32 : 0);
    status += base::StringPrintf(
        "%s-%X\n", base::UTF16ToUTF8(model->GetLabelAt(i)).c_str(), flags);
  }
  return status;
}

// Describes the shortcut by the character its key produces. A key without one, such as F5, leaves
// the item with no shortcut shown.
void SetShortcut(const Dbusmenu& dbusmenu,
                 DbusmenuMenuitem* item,
                 const ui::Accelerator& accelerator) {
  const guint32 character = gdk_keyval_to_unicode(
      views::GdkKeyvalFromKeyboardCode(accelerator.key_code(), false));
  if (!character)
    return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
  if (accelerator.modifiers() & ui::EF_CONTROL_DOWN)
    g_variant_builder_add(&builder, "s", "Control");
  if (accelerator.modifiers() & ui::EF_ALT_DOWN)
    g_variant_builder_add(&builder, "s", "Alt");
  if (accelerator.modifiers() & ui::EF_SHIFT_DOWN)
    g_variant_builder_add(&builder, "s", "Shift");
  // g_unichar_to_utf8 writes at most six bytes and no terminator, so the zeroed buffer is what
  // ends the string.
  gchar key[8] = {0};
  g_unichar_to_utf8(character, key);
  g_variant_builder_add(&builder, "s", key);
  GVariant* inner = g_variant_builder_end(&builder);
  // The property is a list of key combinations, each a list of strings, hence the second level:
  // Ctrl+5 becomes [["Control", "5"]]. The builder can be initialised again because ending it left
  // it cleared.
  g_variant_builder_init(&builder, G_VARIANT_TYPE("aas"));
  g_variant_builder_add_value(&builder, inner);
  dbusmenu.menuitem_property_set_variant(item, "shortcut",
                                         g_variant_builder_end(&builder));
}

}  // namespace

// The first caller, here or in the constructor, triggers the loading; later calls only test the
// stored pointers.
bool IsDbusmenuAvailable() {
  return AllResolved(GetDbusmenu());
}

DbusmenuExport::DbusmenuExport(const std::string& path) {
  const Dbusmenu& dbusmenu = GetDbusmenu();
  // A library with only some of the entry points would be called through
  // null pointers later: it counts as missing.
  if (AllResolved(dbusmenu))
    server_ = dbusmenu.server_new(path.c_str());
}

DbusmenuExport::~DbusmenuExport() {
  // The handlers were given `this` as a bare pointer and items can outlive this object if
  // something else still refers to them, so they are disconnected before the server is released.
  signals_.clear();
  if (server_)
    g_object_unref(server_);
}

// Replaces the whole exported tree with a new one. A null model leaves a root without children,
// which empties the menu.
void DbusmenuExport::SetModel(KestruneMenuModel* model) {
  if (!server_)
    return;
  // The items of the old tree no longer call back.
  signals_.clear();
  const Dbusmenu& dbusmenu = GetDbusmenu();
  DbusmenuMenuitem* root = dbusmenu.menuitem_new();
  dbusmenu.menuitem_property_set(root, "label", "Root");
  dbusmenu.menuitem_property_set_bool(root, "visible", true);
  if (model)
    BuildItems(model, root);
  dbusmenu.server_set_root(server_, root);
  // Drops the reference that came with creating the root; the server holds its own.
  g_object_unref(root);
}

// Appends one level of items to `parent`. Submenus are marked but left empty, and
// OnSubmenuAboutToShow calls this again to fill them, so deep menus cost nothing until opened.
void DbusmenuExport::BuildItems(KestruneMenuModel* model,
                                  DbusmenuMenuitem* parent) {
  const Dbusmenu& dbusmenu = GetDbusmenu();
  // The count is read again after each item: the answers run script.
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    DbusmenuMenuitem* item = dbusmenu.menuitem_new();
    dbusmenu.menuitem_property_set_bool(item, "visible", model->IsVisibleAt(i));
    const ui::MenuModel::ItemType type = model->GetTypeAt(i);
    if (type == ui::MenuModel::TYPE_SEPARATOR) {
      dbusmenu.menuitem_property_set(item, "type", "separator");
    } else {
      // Turns the "&" mnemonic marker into the underscore used by GTK and dbusmenu: "&File"
      // becomes "_File".
      const std::string label = ui::ConvertAcceleratorsFromWindowsStyle(
          base::UTF16ToUTF8(model->GetLabelAt(i)));
      dbusmenu.menuitem_property_set(item, "label", label.c_str());
      dbusmenu.menuitem_property_set_bool(item, "enabled",
                                          model->IsEnabledAt(i));
      SetModelData(item, model);
      // Stored from 1, so the first item is told apart from one with no data. GetIndexData takes
      // the one off again.
      g_object_set_data(G_OBJECT(item), kMenuIdKey,
                        reinterpret_cast<gpointer>(static_cast<intptr_t>(i + 1)));
      if (type == ui::MenuModel::TYPE_SUBMENU) {
        // Tells the desktop to present the item as a submenu although it has no children yet.
        dbusmenu.menuitem_property_set(item, "children-display", "submenu");
        RegisterSignals(item, true);
      } else {
        ui::Accelerator accelerator;
        if (model->GetAcceleratorAtWithParams(i, true, &accelerator))
          SetShortcut(dbusmenu, item, accelerator);
        RegisterSignals(item, false);
        if (type == ui::MenuModel::TYPE_CHECK ||
            type == ui::MenuModel::TYPE_RADIO) {
          dbusmenu.menuitem_property_set(
              item, "toggle-type",
              type == ui::MenuModel::TYPE_CHECK ? "checkmark" : "radio");
          dbusmenu.menuitem_property_set_int(item, "toggle-state",
                                             model->IsItemCheckedAt(i) ? 1 : 0);
        }
      }
    }
    dbusmenu.menuitem_child_append(parent, item);
    // The parent took its own reference on appending, so the one from creation is given up here.
    g_object_unref(item);
  }
}

// The connections are kept in `signals_`, which SetModel and the destructor clear, because the
// handlers receive this object as a bare pointer.
void DbusmenuExport::RegisterSignals(DbusmenuMenuitem* item, bool submenu) {
  if (submenu) {
    signals_.emplace_back(item, "about-to-show",
                          G_CALLBACK(&OnSubmenuAboutToShow), this);
  } else {
    signals_.emplace_back(item, "item-activated", G_CALLBACK(&OnItemActivated),
                          this);
  }
}

// static
void DbusmenuExport::OnItemActivated(DbusmenuMenuitem* item,
                                       guint timestamp,
                                       gpointer self) {
  KestruneMenuModel* model = GetModelData(item);
  if (!model)
    return;
  const int index = GetIndexData(item, model);
  // The bus may ask for anything: only an item that exists now, and that
  // the user could choose, runs.
  if (index < 0 || model->GetTypeAt(static_cast<size_t>(index)) ==
                       ui::MenuModel::TYPE_SEPARATOR ||
      !model->IsVisibleAt(static_cast<size_t>(index)) ||
      !model->IsEnabledAt(static_cast<size_t>(index))) {
    return;
  }
  // The activation carries no key or mouse state, so the event flags are 0.
  model->ActivatedAt(static_cast<size_t>(index), 0);
}

// static
gboolean DbusmenuExport::OnSubmenuAboutToShow(DbusmenuMenuitem* item,
                                                gpointer self) {
  // The same checks as for activation: the stored position may by now name an item of another
  // type, or none.
  KestruneMenuModel* model = GetModelData(item);
  if (!model)
    return FALSE;
  const int index = GetIndexData(item, model);
  if (index < 0 ||
      model->GetTypeAt(static_cast<size_t>(index)) !=
          ui::MenuModel::TYPE_SUBMENU) {
    return FALSE;
  }
  KestruneMenuModel* submenu =
      model->GetSubmenuModelAt(static_cast<size_t>(index));
  if (!submenu)
    return FALSE;

  std::string status = SubmenuStatus(submenu);
  const char* old_status =
      static_cast<const char*>(g_object_get_data(G_OBJECT(item), kStatusKey));
  // Unchanged content keeps the existing items. On the first opening there is no stored text, so
  // the children are always built then.
  if (old_status && status == old_status)
    return TRUE;
  // This frees the string `old_status` points to, so that pointer must not be used afterwards. The
  // text is stored before building, so a change made by script during BuildItems differs from it
  // at the next opening and causes a rebuild.
  g_object_set_data_full(G_OBJECT(item), kStatusKey,
                         g_strdup(status.c_str()), g_free);

  const Dbusmenu& dbusmenu = GetDbusmenu();
  // Detaches the old children and hands the list and its references to the caller, so each child
  // is released and then the list itself. Skipping this would append the new items after the old
  // ones.
  GList* children = dbusmenu.menuitem_take_children(item);
  for (GList* child = children; child; child = child->next)
    g_object_unref(child->data);
  g_list_free(children);
  static_cast<DbusmenuExport*>(self)->BuildItems(submenu, item);
  return TRUE;
}

}  // namespace kestrune

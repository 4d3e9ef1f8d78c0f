// A stand-in for a desktop's application-menu registrar, for tests: it owns
// com.canonical.AppMenu.Registrar on the session bus, and for every window
// registered it prints the window and the menu it exports, one line per
// item ("  " per level, id, label, properties), opening each submenu first
// as a desktop panel does. Then it sends "clicked" to the items whose
// labels are given on the command line, in order, and keeps running until
// it is killed.
//
//   kestrune_fake_registrar [--ready FILE] [LABEL...]
//
// FILE is created once the name is owned.

#include <gio/gio.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description, so OnMethodCall can unpack its arguments
// with fixed format strings. Neither method has an output argument, which is why an empty reply
// answers both.
constexpr char kInterface[] =
    "<node><interface name='com.canonical.AppMenu.Registrar'>"
    "<method name='RegisterWindow'><arg type='u' direction='in'/>"
    "<arg type='o' direction='in'/></method>"
    "<method name='UnregisterWindow'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// Filled by main before the main loop starts and read by Inspect for each window registered.
std::vector<std::string> g_click_labels;
std::string g_ready_file;

// Blocks for the reply, for at most 5000 ms. A reply belongs to the caller, who must unref it; on
// failure the error goes to stdout among the other output and the result is null. A floating args
// value is consumed by the call.
GVariant* Call(GDBusConnection* bus,
               const char* sender,
               const char* path,
               const char* method,
               GVariant* args) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, sender, path, "com.canonical.dbusmenu", method, args, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (error) {
    printf("error %s: %s\n", method, error->message);
    g_error_free(error);
  }
  return reply;
}

// Gives a leading space before each key, so the text can follow an item's id directly: a label of
// Open and an enabled of false become " label='Open' enabled=false", in the order the dictionary
// holds them.
std::string Describe(GVariant* properties) {
  std::string text;
  GVariantIter iter;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_iter_init(&iter, properties);
  // The key is borrowed from properties, while the value is a new reference that has to be dropped
  // on each turn.
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    gchar* printed = g_variant_print(value, FALSE);
    text += std::string(" ") + key + "=" + printed;
    g_free(printed);
    g_variant_unref(value);
  }
  return text;
}

// The label is a copy, since the variant it is read from is freed while the list is still being
// built. It stays empty for an item without one.
struct Item {
  int id;
  std::string label;
};

// Prints the children of `layout` (an (ia{sv}av) value), opening
// submenus, and collects every item.
void PrintChildren(GDBusConnection* bus,
                   const char* sender,
                   const char* path,
                   GVariant* layout,
                   int depth,
                   std::vector<Item>* items) {
  // Child 2 is the "av" of children. Its elements are variants, so each must be unboxed before its
  // id (child 0) and properties (child 1) can be read.
  GVariant* children = g_variant_get_child_value(layout, 2);
  const size_t count = g_variant_n_children(children);
  for (size_t i = 0; i < count; ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    g_variant_get_child(child, 0, "i", &id);
    GVariant* properties = g_variant_get_child_value(child, 1);
    const char* label = nullptr;
    // The label points into properties and must be copied before that is unreferenced at the end
    // of the turn.
    g_variant_lookup(properties, "label", "&s", &label);
    const char* display = nullptr;
    // The presence of the property as a string marks a submenu; its value is not looked at.
    const bool submenu =
        g_variant_lookup(properties, "children-display", "&s", &display);
    printf("%*s%d%s\n", depth * 2, "", id, Describe(properties).c_str());
    // Added before the submenu is entered, so a parent stands ahead of its descendants in the
    // list.
    items->push_back({id, label ? label : ""});
    if (submenu) {
      // The answer itself is dropped: the submenu's layout is fetched anew whatever it says,
      // because opening may have changed or filled it.
      GVariant* shown = Call(bus, sender, path, "AboutToShow",
                             g_variant_new("(i)", id));
      if (shown)
        g_variant_unref(shown);
      GVariant* reply =
          Call(bus, sender, path, "GetLayout",
               g_variant_new("(ii@as)", id, -1,
                             g_variant_new_strv(nullptr, 0)));
      if (reply) {
        // The reply is a revision followed by the layout, hence child 1. Descending one level adds
        // two spaces of indent to the printed lines.
        GVariant* sublayout = g_variant_get_child_value(reply, 1);
        PrintChildren(bus, sender, path, sublayout, depth + 1, items);
        g_variant_unref(sublayout);
        g_variant_unref(reply);
      }
    }
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
}

// Starts from the menu's root, id 0. When that first GetLayout fails it returns early, so neither
// "layout done" nor a click follows.
void Inspect(GDBusConnection* bus, std::string sender, std::string path) {
  GVariant* reply = Call(bus, sender.c_str(), path.c_str(), "GetLayout",
                         g_variant_new("(ii@as)", 0, -1,
                                       g_variant_new_strv(nullptr, 0)));
  if (!reply)
    return;
  std::vector<Item> items;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  PrintChildren(bus, sender.c_str(), path.c_str(), layout, 1, &items);
  g_variant_unref(layout);
  g_variant_unref(reply);
  printf("layout done\n");
  // Output to a pipe is held back in stdio's buffer, so a reader waiting for this line needs the
  // flush.
  fflush(stdout);
  // Labels form the outer loop to keep the command line's order: "B A" clicks B first even if A
  // stands higher in the menu. Items sharing a label are each clicked, and a label that matches
  // nothing is passed over.
  for (const std::string& label : g_click_labels) {
    for (const Item& item : items) {
      if (item.label != label)
        continue;
      GVariant* clicked = Call(
          bus, sender.c_str(), path.c_str(), "Event",
          g_variant_new("(isvu)", item.id, "clicked", g_variant_new_int32(0),
                        0u));
      if (clicked)
        g_variant_unref(clicked);
      printf("clicked %s\n", label.c_str());
      fflush(stdout);
    }
  }
}

// Carries a registration over to the idle callback. The strings are copies because the call's own
// arguments may be gone by then.
struct Pending {
  GDBusConnection* bus;
  std::string sender;
  std::string path;
};

// Takes ownership of the Pending and frees it; removing the source keeps it from running again on
// freed memory.
gboolean InspectLater(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  Inspect(pending->bus, pending->sender, pending->path);
  delete pending;
  return G_SOURCE_REMOVE;
}

void OnMethodCall(GDBusConnection* bus,
                  const char* sender,
                  const char* object_path,
                  const char* interface_name,
                  const char* method_name,
                  GVariant* parameters,
                  GDBusMethodInvocation* invocation,
                  gpointer user_data) {
  if (g_strcmp0(method_name, "RegisterWindow") == 0) {
    guint32 window = 0;
    const char* path = nullptr;
    g_variant_get(parameters, "(u&o)", &window, &path);
    printf("registered %X %s\n", window, path);
    fflush(stdout);
    // Inspected once the call is answered: the window's process is busy
    // until then.
    g_idle_add(&InspectLater, new Pending{bus, sender, path});
  } else {
    guint32 window = 0;
    g_variant_get(parameters, "(u)", &window);
    printf("unregistered %X\n", window);
    fflush(stdout);
  }
  // Hands the invocation back to GDBus, which frees it, so it must not be touched afterwards.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// GDBus calls this before it requests the name, so the object is in place by the time a client can
// find the registrar.
void OnBusAcquired(GDBusConnection* bus, const char* name, gpointer data) {
  static const GDBusInterfaceVTable vtable = {&OnMethodCall, nullptr, nullptr,
                                              {}};
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(bus, "/com/canonical/AppMenu/Registrar",
                                    info->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

// The file's existence is the whole signal; its content is empty.
void OnNameAcquired(GDBusConnection* bus, const char* name, gpointer data) {
  if (!g_ready_file.empty())
    g_file_set_contents(g_ready_file.c_str(), "", 0, nullptr);
}

// Also reached when the bus cannot be connected to, or when another process holds the name.
void OnNameLost(GDBusConnection* bus, const char* name, gpointer data) {
  fprintf(stderr, "fake registrar: could not own %s\n", name);
  exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A "--ready" with nothing after it is taken as a label to click.
    if (arg == "--ready" && i + 1 < argc)
      g_ready_file = argv[++i];
    else
      g_click_labels.push_back(arg);
  }
  g_bus_own_name(G_BUS_TYPE_SESSION, "com.canonical.AppMenu.Registrar",
                 G_BUS_NAME_OWNER_FLAGS_NONE, &OnBusAcquired, &OnNameAcquired,
                 &OnNameLost, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}

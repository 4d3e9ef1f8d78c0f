#include "shell/browser/ui/x/x_window_utils.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "base/environment.h"
#include "base/strings/string_util.h"

namespace kestrune {

namespace {

constexpr char kForceWindowMenuBar[] = "KESTRUNE_FORCE_WINDOW_MENU_BAR";
constexpr char kRegistrarName[] = "com.canonical.AppMenu.Registrar";
// Long enough for a session bus on a loaded machine, short enough that
// nobody waits for it.
constexpr int kListNamesTimeoutMs = 1000;

// _NET_RESTACK_WINDOW: the request comes from a pager (2) and stacks the
// window above its sibling (0).
constexpr long kSourcePager = 2;
constexpr long kStackAbove = 0;
// SubstructureNotifyMask | SubstructureRedirectMask.
constexpr long kRootMessageMask = 0x180000;

enum class RegistrarCheck { kNotStarted, kPending, kPresent, kAbsent };

struct RegistrarState {
  RegistrarCheck check = RegistrarCheck::kNotStarted;
  // Answers of a reset check must not count.
  int generation = 0;
};

RegistrarState& GetRegistrarState() {
  static RegistrarState state;
  return state;
}

struct PendingCheck {
  int generation;
};

void OnListNames(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCheck> pending(static_cast<PendingCheck*>(data));
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  bool present = false;
  if (reply) {
    GVariant* names = nullptr;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
      g_variant_get(reply, "(@as)", &names);
      const gsize count = g_variant_n_children(names);
      for (gsize i = 0; i < count && !present; ++i) {
        const gchar* name = nullptr;
        g_variant_get_child(names, i, "&s", &name);
        present = name && std::string(name) == kRegistrarName;
      }
      g_variant_unref(names);
    }
    g_variant_unref(reply);
  }
  if (error)
    g_error_free(error);
  RegistrarState& state = GetRegistrarState();
  if (pending->generation == state.generation)
    state.check = present ? RegistrarCheck::kPresent : RegistrarCheck::kAbsent;
}

void OnBusReady(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCheck> pending(static_cast<PendingCheck*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  RegistrarState& state = GetRegistrarState();
  if (!bus) {
    if (error)
      g_error_free(error);
    if (pending->generation == state.generation)
      state.check = RegistrarCheck::kAbsent;
    return;
  }
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListNames", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                         kListNamesTimeoutMs, nullptr, &OnListNames,
                         pending.release());
  g_object_unref(bus);
}

// Whether a session bus is there to ask. Without one GLib would start a
// bus of its own (X11 autolaunch), which no registrar is on either.
bool HasSessionBus() {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  std::string address;
  if (env->GetVar("DBUS_SESSION_BUS_ADDRESS", &address) && !address.empty())
    return true;
  std::string runtime_dir;
  return env->GetVar("XDG_RUNTIME_DIR", &runtime_dir) && !runtime_dir.empty() &&
         g_file_test((runtime_dir + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

bool SetX11WindowType(ui::XID window, const std::string& type) {
  return ui::SetAtomProperty(window, "_NET_WM_WINDOW_TYPE", "ATOM",
                             "_NET_WM_WINDOW_TYPE_" + base::ToUpperASCII(type));
}

bool RestackX11WindowAbove(ui::XID window, ui::XID sibling) {
  const long data[5] = {kSourcePager, static_cast<long>(sibling), kStackAbove,
                        0, 0};
  return ui::SendClientMessageToRoot(window, "_NET_RESTACK_WINDOW", data,
                                     kRootMessageMask);
}

bool RaiseX11Window(ui::XID window) {
  return RestackX11WindowAbove(window, 0);
}

bool X11WindowExists(ui::XID window) {
  return ui::X11WindowExists(window);
}

bool IsX11WindowManaged(ui::XID window) {
  if (!window)
    return false;
  const std::optional<std::vector<ui::XID>> clients =
      ui::GetWindowArrayProperty(ui::GetX11RootWindow(), "_NET_CLIENT_LIST");
  return clients &&
         std::find(clients->begin(), clients->end(), window) != clients->end();
}

void StartGlobalMenuRegistrarCheck() {
  RegistrarState& state = GetRegistrarState();
  if (state.check != RegistrarCheck::kNotStarted)
    return;
  if (!HasSessionBus()) {
    state.check = RegistrarCheck::kAbsent;
    return;
  }
  state.check = RegistrarCheck::kPending;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &OnBusReady,
            new PendingCheck{state.generation});
}

bool GlobalMenuRegistrarPresent() {
  if (base::Environment::Create()->HasVar(kForceWindowMenuBar))
    return false;
  StartGlobalMenuRegistrarCheck();
  return GetRegistrarState().check == RegistrarCheck::kPresent;
}

bool GlobalMenuRegistrarCheckDone() {
  const RegistrarCheck check = GetRegistrarState().check;
  return check == RegistrarCheck::kPresent || check == RegistrarCheck::kAbsent;
}

void ResetGlobalMenuRegistrarCheckForTesting() {
  RegistrarState& state = GetRegistrarState();
  state.check = RegistrarCheck::kNotStarted;
  ++state.generation;
}

}  // namespace kestrune

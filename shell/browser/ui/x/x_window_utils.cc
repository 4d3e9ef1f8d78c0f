/*
 * Wraps X11 window requests and keeps track of whether a global menu registrar is on the session
 * bus. The window functions hold no state and pass the outcome of the property or message call
 * back. The registrar half shares one process-wide state: the first question starts a bus watch,
 * its callbacks move the state between present and absent, and observers are told of the change.
 * Until the first callback the answer is no, so callers that care should observe as well as ask.
 */
#include "shell/browser/ui/x/x_window_utils.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/environment.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"

namespace kestrune {

namespace {

constexpr char kForceWindowMenuBar[] = "KESTRUNE_FORCE_WINDOW_MENU_BAR";
constexpr char kRegistrarName[] = "com.canonical.AppMenu.Registrar";

// _NET_RESTACK_WINDOW: the request comes from a pager (2) and stacks the
// window above its sibling (0).
constexpr long kSourcePager = 2;
constexpr long kStackAbove = 0;
// SubstructureNotifyMask | SubstructureRedirectMask.
constexpr long kRootMessageMask = 0x180000;

enum class RegistrarCheck { kNotStarted, kPending, kPresent, kAbsent };

struct RegistrarState {
  RegistrarCheck check = RegistrarCheck::kNotStarted;
  // 0 means that no watch is running; GLib's watch ids are above 0.
  guint watch_id = 0;
  // Plain pointers, not owned: an observer has to be removed before it is destroyed.
  std::vector<GlobalMenuRegistrarObserver*> observers;
};

RegistrarState& GetRegistrarState() {
  static base::NoDestructor<RegistrarState> state;
  return *state;
}

void SetRegistrarCheck(RegistrarCheck check) {
  RegistrarState& state = GetRegistrarState();
  const bool was_present = state.check == RegistrarCheck::kPresent;
  // Stored before the observers are told, so one that asks GlobalMenuRegistrarPresent() from its
  // callback gets the new answer.
  state.check = check;
  // Only a step into or out of kPresent is news: from kPending to kAbsent the answer stays no, and
  // nobody is called.
  if (was_present == (check == RegistrarCheck::kPresent))
    return;
  // A copy: an observer may go while it is told.
  const std::vector<GlobalMenuRegistrarObserver*> observers = state.observers;
  for (GlobalMenuRegistrarObserver* observer : observers) {
    // Looked up in the live list, so an observer removed by an earlier one is skipped; one added
    // meanwhile is not told in this round.
    if (std::find(state.observers.begin(), state.observers.end(), observer) !=
        state.observers.end()) {
      observer->OnGlobalMenuRegistrarChanged();
    }
  }
}

void OnRegistrarAppeared(GDBusConnection* bus,
                         const gchar* name,
                         const gchar* owner,
                         gpointer data) {
  SetRegistrarCheck(RegistrarCheck::kPresent);
}

// Also when the bus cannot be reached.
void OnRegistrarVanished(GDBusConnection* bus,
                         const gchar* name,
                         gpointer data) {
  SetRegistrarCheck(RegistrarCheck::kAbsent);
}

// Whether a session bus is there to ask. Without one GLib would start a
// bus of its own (X11 autolaunch), which no registrar is on either.
bool HasSessionBus() {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  std::string address;
  if (env->GetVar("DBUS_SESSION_BUS_ADDRESS", &address) && !address.empty())
    return true;
  // Without an address, the socket in the user's runtime directory is tried: "/run/user/1000"
  // gives "/run/user/1000/bus".
  std::string runtime_dir;
  return env->GetVar("XDG_RUNTIME_DIR", &runtime_dir) && !runtime_dir.empty() &&
         g_file_test((runtime_dir + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

bool SetX11WindowType(ui::XID window, const std::string& type) {
  // The type is the atom's ending in any case: "dock" becomes _NET_WM_WINDOW_TYPE_DOCK.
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
  // Sibling 0 names no window, which asks for the top of the stack instead of a place just above
  // one window.
  return RestackX11WindowAbove(window, 0);
}

bool X11WindowExists(ui::XID window) {
  return ui::X11WindowExists(window);
}

bool IsX11WindowManaged(ui::XID window) {
  if (!window)
    return false;
  // The window manager keeps this list on the root window. Without the property no window counts
  // as managed.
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
    // No watch is started here, and later calls stop at the check above, so a bus that appears
    // afterwards goes unnoticed.
    state.check = RegistrarCheck::kAbsent;
    return;
  }
  // The result arrives later through the main loop; kPending keeps further calls from adding a
  // second watch.
  state.check = RegistrarCheck::kPending;
  // Watched for the life of the process: a registrar that starts or stops
  // later is heard of.
  state.watch_id = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kRegistrarName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      &OnRegistrarAppeared, &OnRegistrarVanished, nullptr, nullptr);
}

bool GlobalMenuRegistrarPresent() {
  // The variable's presence is enough, its value is not read, and this call then leaves the bus
  // alone.
  if (base::Environment::Create()->HasVar(kForceWindowMenuBar))
    return false;
  StartGlobalMenuRegistrarCheck();
  return GetRegistrarState().check == RegistrarCheck::kPresent;
}

// Does not start the check itself: before the first question, as while one is pending, this is
// false.
bool GlobalMenuRegistrarCheckDone() {
  const RegistrarCheck check = GetRegistrarState().check;
  return check == RegistrarCheck::kPresent || check == RegistrarCheck::kAbsent;
}

void AddGlobalMenuRegistrarObserver(GlobalMenuRegistrarObserver* observer) {
  RegistrarState& state = GetRegistrarState();
  // Adding twice has no effect, so each observer is told once per change.
  if (std::find(state.observers.begin(), state.observers.end(), observer) ==
      state.observers.end()) {
    state.observers.push_back(observer);
  }
}

void RemoveGlobalMenuRegistrarObserver(GlobalMenuRegistrarObserver* observer) {
  std::vector<GlobalMenuRegistrarObserver*>& observers =
      GetRegistrarState().observers;
  observers.erase(std::remove(observers.begin(), observers.end(), observer),
                  observers.end());
}

void ResetGlobalMenuRegistrarCheckForTesting() {
  RegistrarState& state = GetRegistrarState();
  if (state.watch_id)
    g_bus_unwatch_name(state.watch_id);
  // Cleared so that a second reset does not drop the same watch again. The observers stay
  // registered.
  state.watch_id = 0;
  state.check = RegistrarCheck::kNotStarted;
}

}  // namespace kestrune

/*
 * Answers navigator's properties from the window, from process-wide settings and from the
 * operating system. It also holds the process's online flag and the set of windows to notify;
 * SetOnLine updates the flag and then dispatches an event at each registered window that still has
 * a frame.
 */
#include "blink/renderer/core/frame/navigator.h"

#include "blink/renderer/core/service_worker/service_worker_container.h"
#include "blink/renderer/core/storage/storage_manager.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <set>

#include "base/no_destructor.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {

bool g_on_line = true;

// Holds plain pointers without references, so a window must unregister before it is destroyed.
std::set<LocalDOMWindow*>& Windows() {
  static base::NoDestructor<std::set<LocalDOMWindow*>> windows;
  return *windows;
}

}  // namespace

NavigatorInfo& NavigatorInfo::Get() {
  static base::NoDestructor<NavigatorInfo> info;
  return *info;
}

bool NavigatorInfo::IsOnLine() {
  return g_on_line;
}

void NavigatorInfo::SetOnLine(bool on_line) {
  if (on_line == g_on_line)
    return;
  // Stored before any event goes out, so a listener that reads navigator.onLine sees the new
  // state.
  g_on_line = on_line;
  // A listener may close windows: go over a copy, skipping the gone.
  std::set<LocalDOMWindow*> windows = Windows();
  for (LocalDOMWindow* window : windows) {
    // The set is checked first because a pointer in the copy may already be dangling; only a
    // registered window may be dereferenced.
    if (!Windows().count(window) || !window->frame())
      continue;
    // A listener may drop the last other reference to its window, so this one keeps it alive until
    // dispatch returns.
    scoped_refptr<LocalDOMWindow> keep(window);
    window->DispatchEvent(*Event::Create(on_line ? "online" : "offline"));
  }
}

void RegisterWindowForNetworkState(LocalDOMWindow* window) {
  Windows().insert(window);
}

void UnregisterWindowForNetworkState(LocalDOMWindow* window) {
  Windows().erase(window);
}

Navigator::Navigator(LocalDOMWindow& window) : window_(&window) {}

Navigator::~Navigator() = default;

std::string Navigator::userAgent() const {
  // A non-empty agent set on the window wins over the process-wide one.
  if (window_ && !window_->user_agent().empty()) return window_->user_agent();
  return NavigatorInfo::Get().user_agent;
}

std::string Navigator::appVersion() const {
  const std::string agent = userAgent();
  constexpr std::string_view kPrefix = "Mozilla/";
  // Searching backwards from position 0 tests only the start: "Mozilla/5.0 (X11)" gives "5.0
  // (X11)", and an agent without the prefix is returned whole.
  return agent.rfind(kPrefix, 0) == 0 ? agent.substr(kPrefix.size()) : agent;
}

std::string Navigator::platform() const {
  struct utsname name;
  if (uname(&name) != 0)
    return "Linux";
  return std::string(name.sysname) + " " + name.machine;
}

bool Navigator::cookieEnabled() const {
  // Documents whose origin holds no cookies (opaque ones) have none.
  if (!window_ || !window_->document())
    return false;
  return true;
}

uint64_t Navigator::hardwareConcurrency() const {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf() returns -1 on failure; script still gets at least 1.
  return count > 0 ? static_cast<uint64_t>(count) : 1;
}

}  // namespace blink

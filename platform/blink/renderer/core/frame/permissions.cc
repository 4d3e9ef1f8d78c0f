/*
 * Keeps one Permissions object per window and translates between script-facing strings and the
 * engine's numbers. From finds or creates the object, TypeOf turns a permission name into a type
 * number, and StateName turns a status number into its word.
 */
#include "blink/renderer/core/frame/permissions.h"

#include <utility>

#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {
// Only the address matters, as the attachment key; the value is never read.
const char kPermissionsKey = 0;
}  // namespace

Permissions* Permissions::From(LocalDOMWindow& window) {
  if (auto* existing =
          static_cast<Permissions*>(window.GetAttachment(&kPermissionsKey)))
    return existing;
  scoped_refptr<Permissions> permissions(new Permissions());
  // The raw pointer is taken before the reference moves into the window, which leaves the local
  // one empty.
  Permissions* raw = permissions.get();
  window.SetAttachment(&kPermissionsKey, std::move(permissions), nullptr);
  return raw;
}

// Names match exactly, and an unknown one gives nullopt. Several share a number (push and
// notifications are both 3), so a number cannot be turned back into a name.
std::optional<int> Permissions::TypeOf(const std::string& name) {
  // The numbers of the engine's permission types.
  static const std::pair<const char*, int> kNames[] = {
      {"accelerometer", 12},
      {"ambient-light-sensor", 12},
      {"background-fetch", 17},
      {"background-sync", 10},
      {"camera", 9},
      {"clipboard-read", 23},
      {"clipboard-write", 24},
      {"display-capture", 31},
      {"geolocation", 4},
      {"gyroscope", 12},
      {"idle-detection", 18},
      {"local-fonts", 30},
      {"magnetometer", 12},
      {"microphone", 8},
      {"midi", 6},
      {"nfc", 22},
      {"notifications", 3},
      {"payment-handler", 16},
      {"periodic-background-sync", 19},
      {"persistent-storage", 7},
      {"push", 3},
      {"screen-wake-lock", 20},
      {"storage-access", 27},
      {"top-level-storage-access", 33},
      {"window-management", 29},
  };
  for (const auto& [n, type] : kNames) {
    if (name == n) return type;
  }
  return std::nullopt;
}

// Any status other than 0 or 2 reads as denied, so an unexpected number never grants anything.
const char* Permissions::StateName(int status) {
  switch (status) {
    case 0:
      return "granted";
    case 2:
      return "prompt";
    default:
      return "denied";
  }
}

scoped_refptr<PermissionStatus> PermissionStatus::Create(std::string name,
                                                         std::string state) {
  return scoped_refptr<PermissionStatus>(
      new PermissionStatus(std::move(name), std::move(state)));
}

}  // namespace blink

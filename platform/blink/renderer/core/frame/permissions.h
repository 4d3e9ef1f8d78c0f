#ifndef BLINK_RENDERER_CORE_FRAME_PERMISSIONS_H_
#define BLINK_RENDERER_CORE_FRAME_PERMISSIONS_H_

#include <optional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class LocalDOMWindow;

// navigator.permissions: what the browser (the session's permission check
// handler) says the page may do.
class Permissions final : public ScriptWrappable {
 public:
  static Permissions* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  // The engine's permission type of a permission name ("geolocation"...);
  // none for names the web does not know.
  static std::optional<int> TypeOf(const std::string& name);
  // "granted", "denied" or "prompt" for a permission status.
  static const char* StateName(int status);

 private:
  Permissions() = default;
  ~Permissions() override = default;
};

class PermissionStatus final : public EventTarget {
 public:
  static scoped_refptr<PermissionStatus> Create(std::string name,
                                                std::string state);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& name() const { return name_; }
  const std::string& state() const { return state_; }

 private:
  PermissionStatus(std::string name, std::string state)
      : name_(std::move(name)), state_(std::move(state)) {}
  ~PermissionStatus() override = default;
  std::string name_;
  std::string state_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_PERMISSIONS_H_

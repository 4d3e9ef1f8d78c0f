#ifndef SHELL_BROWSER_API_KESTRUNE_API_POWER_SAVE_BLOCKER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_POWER_SAVE_BLOCKER_H_

#include <map>
#include <memory>

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "services/device/wake_lock/wake_lock.h"

namespace kestrune::api {

// The powerSaveBlocker module (binding "kestrune_browser_power_save_blocker"):
// any number of blockers, each with its own id, folded into one wake lock
// of the strongest type among them.
class PowerSaveBlocker : public gin::Wrappable<PowerSaveBlocker> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<PowerSaveBlocker> Create(v8::Isolate* isolate);

  PowerSaveBlocker(const PowerSaveBlocker&) = delete;
  PowerSaveBlocker& operator=(const PowerSaveBlocker&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  int Start(device::WakeLockType type);
  bool Stop(int id);
  bool IsStarted(int id);

 private:
  PowerSaveBlocker();
  ~PowerSaveBlocker() override;

  void UpdatePowerSaveBlocker();
  device::WakeLock* GetWakeLock();

  device::WakeLockType current_lock_type_ =
      device::WakeLockType::kPreventAppSuspension;
  bool is_wake_lock_active_ = false;
  std::map<int, device::WakeLockType> wake_lock_types_;
  std::unique_ptr<device::WakeLock> wake_lock_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_POWER_SAVE_BLOCKER_H_

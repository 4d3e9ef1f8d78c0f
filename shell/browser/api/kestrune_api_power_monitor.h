#ifndef SHELL_BROWSER_API_KESTRUNE_API_POWER_MONITOR_H_
#define SHELL_BROWSER_API_KESTRUNE_API_POWER_MONITOR_H_

#include <memory>
#include <string_view>

#include "base/power_monitor/power_monitor.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace kestrune {
class PowerObserverLinux;
}

namespace kestrune::api {

// The native half of the powerMonitor module (binding
// "kestrune_browser_power_monitor"), made when the module gets its first
// listener and pinned for the rest of the process: the platform power
// monitor's notifications and the login manager's suspend, resume and
// shutdown, as events.
class PowerMonitor : public gin::Wrappable<PowerMonitor>,
                     public gin_helper::EventEmitterMixin<PowerMonitor>,
                     public base::PowerStateObserver,
                     public base::PowerSuspendObserver,
                     public base::PowerThermalObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static v8::Local<v8::Value> Create(v8::Isolate* isolate);

  PowerMonitor(const PowerMonitor&) = delete;
  PowerMonitor& operator=(const PowerMonitor&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // base::PowerStateObserver:
  void OnPowerStateChange(bool on_battery_power) override;
  // base::PowerSuspendObserver:
  void OnSuspend() override;
  void OnResume() override;
  // base::PowerThermalObserver:
  void OnThermalStateChange(DeviceThermalState new_state) override;
  void OnSpeedLimitChange(int speed_limit) override;

 private:
  explicit PowerMonitor(v8::Isolate* isolate);
  ~PowerMonitor() override;

  void SetListeningForShutdown(bool is_listening);
  bool ShouldShutdown();

  // Inside the wrapper's own context, as notifications come from tasks.
  bool EmitWithEvent(std::string_view name);
  void EmitValue(std::string_view name, v8::Local<v8::Value> value);

  v8::Isolate* const isolate_;
  v8::Global<v8::Object> pinned_;
  std::unique_ptr<PowerObserverLinux> power_observer_linux_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_POWER_MONITOR_H_

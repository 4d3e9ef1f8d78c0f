#ifndef SERVICES_DEVICE_POWER_MONITOR_POWER_MONITOR_DEVICE_SOURCE_H_
#define SERVICES_DEVICE_POWER_MONITOR_POWER_MONITOR_DEVICE_SOURCE_H_

#include <memory>
#include <optional>

#include "base/memory/weak_ptr.h"
#include "base/power_monitor/power_monitor.h"

typedef struct _GVariant GVariant;

namespace dbus {
class NameOwnedSignals;
}

namespace device {

// The power source from UPower on the system bus ("OnBattery" of
// org.freedesktop.UPower), read when asked and followed through its
// property changes while watched; changes are told to PowerMonitor by
// tasks of the current thread. The browser gives it to the power monitor
// at start-up (base/ itself knows no D-Bus). Without UPower the system counts as on mains
// power. Linux reports no thermal state or speed limit here.
class PowerMonitorDeviceSource : public base::PowerMonitorSource {
 public:
  PowerMonitorDeviceSource();
  PowerMonitorDeviceSource(const PowerMonitorDeviceSource&) = delete;
  PowerMonitorDeviceSource& operator=(const PowerMonitorDeviceSource&) = delete;
  ~PowerMonitorDeviceSource() override;

  // PowerMonitorSource:
  bool IsOnBatteryPower() override;
  base::PowerThermalObserver::DeviceThermalState GetCurrentThermalState()
      override;
  void SetWatching(bool watching) override;

 private:
  void OnOwner(bool has_owner);
  void OnSignal(GVariant* params);
  void Update(bool on_battery);

  // Known while watching, from the first answer on.
  std::optional<bool> on_battery_;
  std::unique_ptr<dbus::NameOwnedSignals> signals_;
  base::WeakPtrFactory<PowerMonitorDeviceSource> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_POWER_MONITOR_POWER_MONITOR_DEVICE_SOURCE_H_

#ifndef BASE_POWER_MONITOR_POWER_MONITOR_H_
#define BASE_POWER_MONITOR_POWER_MONITOR_H_

#include <memory>

namespace base {

class PowerStateObserver {
 public:
  virtual void OnPowerStateChange(bool on_battery_power) = 0;

 protected:
  virtual ~PowerStateObserver() = default;
};

class PowerSuspendObserver {
 public:
  virtual void OnSuspend() {}
  virtual void OnResume() {}

 protected:
  virtual ~PowerSuspendObserver() = default;
};

class PowerThermalObserver {
 public:
  // The values callers map to names, in this order.
  enum class DeviceThermalState {
    kUnknown = 0,
    kNominal = 1,
    kFair = 2,
    kSerious = 3,
    kCritical = 4,
  };

  virtual void OnThermalStateChange(DeviceThermalState new_state) = 0;
  virtual void OnSpeedLimitChange(int speed_limit) = 0;

 protected:
  virtual ~PowerThermalObserver() = default;
};

// Where the power monitor's knowledge comes from (the system's is
// device::PowerMonitorDeviceSource).
class PowerMonitorSource {
 public:
  virtual ~PowerMonitorSource() = default;
  virtual bool IsOnBatteryPower() = 0;
  virtual PowerThermalObserver::DeviceThermalState GetCurrentThermalState() = 0;
  // Asked to report changes (true) or to stop (false), as observers of
  // the power state come and go.
  virtual void SetWatching(bool watching) = 0;
};

// The process's power monitor: the power source and thermal state, and
// their changes, suspend and resume, told to observers. Until a source is
// given the system counts as on mains power with no thermal state. UI
// thread.
class PowerMonitor {
 public:
  PowerMonitor() = delete;

  static void AddPowerStateObserver(PowerStateObserver* observer);
  static void RemovePowerStateObserver(PowerStateObserver* observer);
  static void AddPowerSuspendObserver(PowerSuspendObserver* observer);
  static void RemovePowerSuspendObserver(PowerSuspendObserver* observer);
  static void AddPowerThermalObserver(PowerThermalObserver* observer);
  static void RemovePowerThermalObserver(PowerThermalObserver* observer);

  static bool IsOnBatteryPower();
  static PowerThermalObserver::DeviceThermalState GetCurrentThermalState();

  // What sources call.
  static void NotifyPowerStateChange(bool on_battery_power);
  static void NotifySuspend();
  static void NotifyResume();
  static void NotifyThermalStateChange(
      PowerThermalObserver::DeviceThermalState new_state);
  static void NotifySpeedLimitChange(int speed_limit);

  // Replaces the source (null: none); watched at once while power-state
  // observers exist.
  static void Initialize(std::unique_ptr<PowerMonitorSource> source);
};

}  // namespace base

#endif  // BASE_POWER_MONITOR_POWER_MONITOR_H_

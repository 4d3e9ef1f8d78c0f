/*
 * Connects one replaceable power source to three lists of observers. Queries go to the source and
 * fall back to a default without one, while the Notify methods pass each event to the matching
 * list. The source is told to watch only while power state observers exist, and that wish is
 * remembered so that observers and source can arrive in either order.
 */
#include "base/power_monitor/power_monitor.h"

#include <utility>

#include "base/no_destructor.h"
#include "base/observer_list.h"

namespace base {

namespace {

// `watching` records whether power state observers exist, even while `source` is null, so
// Initialize() can bring a new source up to date.
struct State {
  std::unique_ptr<PowerMonitorSource> source;
  bool watching = false;
  ObserverList<PowerStateObserver> power_state_observers;
  ObserverList<PowerSuspendObserver> suspend_observers;
  ObserverList<PowerThermalObserver> thermal_observers;
};

// NoDestructor creates the state on first use and never destroys it, so observers may still
// unregister during shutdown.
State& GetState() {
  static NoDestructor<State> state;
  return *state;
}

// Called after each change to the power state list, but acts only when it turns empty or
// non-empty. Adding two observers calls SetWatching(true) once, for the first; removing both calls
// SetWatching(false) once, after the second.
void UpdateWatching() {
  State& state = GetState();
  const bool watching = !state.power_state_observers.empty();
  if (watching != state.watching) {
    state.watching = watching;
    if (state.source)
      state.source->SetWatching(watching);
  }
}

}  // namespace

void PowerMonitor::AddPowerStateObserver(PowerStateObserver* observer) {
  GetState().power_state_observers.AddObserver(observer);
  UpdateWatching();
}

void PowerMonitor::RemovePowerStateObserver(PowerStateObserver* observer) {
  GetState().power_state_observers.RemoveObserver(observer);
  UpdateWatching();
}

void PowerMonitor::AddPowerSuspendObserver(PowerSuspendObserver* observer) {
  // Suspend and thermal observers do not affect watching, so UpdateWatching() is not needed.
  GetState().suspend_observers.AddObserver(observer);
}

void PowerMonitor::RemovePowerSuspendObserver(PowerSuspendObserver* observer) {
  GetState().suspend_observers.RemoveObserver(observer);
}

void PowerMonitor::AddPowerThermalObserver(PowerThermalObserver* observer) {
  GetState().thermal_observers.AddObserver(observer);
}

void PowerMonitor::RemovePowerThermalObserver(PowerThermalObserver* observer) {
  GetState().thermal_observers.RemoveObserver(observer);
}

bool PowerMonitor::IsOnBatteryPower() {
  State& state = GetState();
  // Without a source the answer is false, the same as for mains power.
  return state.source && state.source->IsOnBatteryPower();
}

PowerThermalObserver::DeviceThermalState
PowerMonitor::GetCurrentThermalState() {
  State& state = GetState();
  return state.source ? state.source->GetCurrentThermalState()
                      : PowerThermalObserver::DeviceThermalState::kUnknown;
}

void PowerMonitor::NotifyPowerStateChange(bool on_battery_power) {
  for (PowerStateObserver& observer : GetState().power_state_observers)
    observer.OnPowerStateChange(on_battery_power);
}

void PowerMonitor::NotifySuspend() {
  for (PowerSuspendObserver& observer : GetState().suspend_observers)
    observer.OnSuspend();
}

void PowerMonitor::NotifyResume() {
  for (PowerSuspendObserver& observer : GetState().suspend_observers)
    observer.OnResume();
}

void PowerMonitor::NotifyThermalStateChange(
    PowerThermalObserver::DeviceThermalState new_state) {
  for (PowerThermalObserver& observer : GetState().thermal_observers)
    observer.OnThermalStateChange(new_state);
}

void PowerMonitor::NotifySpeedLimitChange(int speed_limit) {
  for (PowerThermalObserver& observer : GetState().thermal_observers)
    observer.OnSpeedLimitChange(speed_limit);
}

void PowerMonitor::Initialize(std::unique_ptr<PowerMonitorSource> source) {
  State& state = GetState();
  // Stop the old source first, as the assignment below destroys it.
  if (state.source && state.watching)
    state.source->SetWatching(false);
  state.source = std::move(source);
  // Observers added before this call did not reach this source through UpdateWatching(), so start
  // it here.
  if (state.source && state.watching)
    state.source->SetWatching(true);
}

}  // namespace base

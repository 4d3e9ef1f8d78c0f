/*
 * Answers whether the machine runs on battery by asking UPower over D-Bus, and passes changes on
 * to the power monitor. Without watching, each question is a fresh blocking read. With watching,
 * the first value obtained is cached and property signals keep it current. Signals go from
 * OnSignal to Update, which drops repeats and posts the notification as a task.
 */
#include "services/device/power_monitor/power_monitor_device_source.h"

#include <gio/gio.h>

#include <cstring>
#include <string>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "dbus/bus_connection.h"
#include "dbus/name_owned_signals.h"

namespace device {

namespace {

constexpr char kUPowerService[] = "org.freedesktop.UPower";
constexpr char kUPowerPath[] = "/org/freedesktop/UPower";
constexpr char kUPowerInterface[] = "org.freedesktop.UPower";
constexpr char kOnBattery[] = "OnBattery";
// Long enough for the service to be started on demand.
constexpr int kReadTimeoutMs = 1000;

// Blocks the calling thread until the reply or the timeout. No bus, a failed call and a value that
// is not a boolean all give nullopt, so the caller can tell "unknown" from "on mains".
std::optional<bool> ReadOnBattery() {
  GDBusConnection* bus = dbus::GetSystemBus();
  if (!bus)
    return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kUPowerService, kUPowerPath, "org.freedesktop.DBus.Properties",
      "Get", g_variant_new("(ss)", kUPowerInterface, kOnBattery),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr,
      nullptr);
  if (!reply)
    return std::nullopt;
  GVariant* value = nullptr;
  // Unpacking "v" hands over a new reference, so the value is released as well as the reply.
  g_variant_get(reply, "(v)", &value);
  std::optional<bool> result;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
    result = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

}  // namespace

PowerMonitorDeviceSource::PowerMonitorDeviceSource() = default;

PowerMonitorDeviceSource::~PowerMonitorDeviceSource() = default;

bool PowerMonitorDeviceSource::IsOnBatteryPower() {
  if (on_battery_)
    return *on_battery_;
  std::optional<bool> on_battery = ReadOnBattery();
  // Cached just while signals are followed, as nothing would refresh the value otherwise. A failed
  // read is not cached: it counts as mains power this time and the next call asks again.
  if (signals_ && on_battery)
    on_battery_ = on_battery;
  return on_battery.value_or(false);
}

base::PowerThermalObserver::DeviceThermalState
PowerMonitorDeviceSource::GetCurrentThermalState() {
  return base::PowerThermalObserver::DeviceThermalState::kUnknown;
}

void PowerMonitorDeviceSource::SetWatching(bool watching) {
  if (!watching) {
    // The cached value goes together with the signals, because it could grow stale unnoticed. A
    // second start while already watching changes nothing.
    signals_.reset();
    on_battery_.reset();
    return;
  }
  if (signals_)
    return;
  signals_ = std::make_unique<dbus::NameOwnedSignals>(
      dbus::GetSystemBus(), kUPowerService, kUPowerPath,
      "org.freedesktop.DBus.Properties",
      base::BindRepeating(&PowerMonitorDeviceSource::OnOwner,
                          weak_factory_.GetWeakPtr()),
      base::BindRepeating(
          [](base::WeakPtr<PowerMonitorDeviceSource> source,
             const std::string& signal, GVariant* params) {
            // A weak pointer passed as a plain argument is not checked by the callback itself, so
            // the test for a destroyed source is made here.
            if (source && signal == "PropertiesChanged")
              source->OnSignal(params);
          },
          weak_factory_.GetWeakPtr()));
}

void PowerMonitorDeviceSource::OnOwner(bool has_owner) {
  // The baseline against which changes are told.
  if (has_owner && !on_battery_) {
    // Stored directly rather than through Update, so learning the first value notifies nobody.
    if (std::optional<bool> on_battery = ReadOnBattery())
      on_battery_ = on_battery;
  }
}

void PowerMonitorDeviceSource::OnSignal(GVariant* params) {
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sa{sv}as)")))
    return;
  const char* interface = nullptr;
  GVariant* changed = nullptr;
  // "&s" borrows the string from params, while "@a{sv}" returns a new reference; hence just
  // changed is released. The third member, the invalidated names, is skipped.
  g_variant_get(params, "(&s@a{sv}@as)", &interface, &changed, nullptr);
  gboolean on_battery = FALSE;
  // The lookup fails when OnBattery is absent or not a boolean, so changes to other properties end
  // here.
  const bool has_value =
      std::strcmp(interface, kUPowerInterface) == 0 &&
      g_variant_lookup(changed, kOnBattery, "b", &on_battery);
  g_variant_unref(changed);
  if (has_value)
    Update(on_battery);
}

// An empty cache equals neither true nor false, so a first value that arrives by signal is stored
// and announced too.
void PowerMonitorDeviceSource::Update(bool on_battery) {
  if (on_battery_ == on_battery)
    return;
  // Set before the task is posted, so an observer that asks IsOnBatteryPower while being notified
  // finds a value already cached.
  on_battery_ = on_battery;
  // Observers run script: from a task of their own, not from inside the
  // D-Bus dispatch.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&base::PowerMonitor::NotifyPowerStateChange, on_battery));
}

}  // namespace device

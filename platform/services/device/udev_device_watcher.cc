/*
 * Reports a subsystem's devices to a delegate, first from a scan in the constructor and then from
 * a GLib source on the monitor's descriptor. The delegate is called before construction ends, so
 * it must be ready by then. Both paths drop their reference to the device once the delegate
 * returns.
 */
#include "services/device/udev_device_watcher.h"

#include <glib-unix.h>
#include <libudev.h>

#include <cstring>

#include "base/logging.h"

namespace device {

UdevDeviceWatcher::UdevDeviceWatcher(const char* subsystem, const char* what,
                                     Delegate* delegate)
    : delegate_(delegate), udev_(udev_new()) {
  if (!udev_) {
    LOG(ERROR) << "udev is not available: " << what;
    return;
  }
  // The monitor listens before the scan so that nothing added in between
  // is missed.
  monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // If one of these steps fails, watch_ stays 0 and the scan below still reports what is present.
  if (monitor_ &&
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, subsystem, nullptr) == 0 &&
      udev_monitor_enable_receiving(monitor_) == 0) {
    watch_ = g_unix_fd_add(udev_monitor_get_fd(monitor_), G_IO_IN,
                           &UdevDeviceWatcher::OnMonitorReadable, this);
  }
  udev_enumerate* enumerate = udev_enumerate_new(udev_);
  if (!enumerate) return;
  udev_enumerate_add_match_subsystem(enumerate, subsystem);
  // A device added while this runs can be reported by the scan and again by the monitor.
  udev_enumerate_scan_devices(enumerate);
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
    if (!device) continue;
    delegate_->OnDeviceAdded(device);
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
}

UdevDeviceWatcher::~UdevDeviceWatcher() {
  // The source goes first because its callback reads monitor_ through a raw pointer to this
  // object.
  if (watch_) g_source_remove(watch_);
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

// static
gboolean UdevDeviceWatcher::OnMonitorReadable(int fd, GIOCondition condition, gpointer data) {
  auto* self = static_cast<UdevDeviceWatcher*>(data);
  udev_device* device = udev_monitor_receive_device(self->monitor_);
  if (!device) return G_SOURCE_CONTINUE;
  const char* action = udev_device_get_action(device);
  const char* syspath = udev_device_get_syspath(device);
  if (action && syspath) {
    // Actions other than "remove" and "add" are dropped.
    if (std::strcmp(action, "remove") == 0)
      self->delegate_->OnDeviceRemoved(syspath);
    else if (std::strcmp(action, "add") == 0)
      self->delegate_->OnDeviceAdded(device);
  }
  udev_device_unref(device);
  return G_SOURCE_CONTINUE;
}

}  // namespace device

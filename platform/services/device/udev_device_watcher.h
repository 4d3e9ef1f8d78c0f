#ifndef SERVICES_DEVICE_UDEV_DEVICE_WATCHER_H_
#define SERVICES_DEVICE_UDEV_DEVICE_WATCHER_H_

#include <glib.h>

#include <string>

struct udev;
struct udev_device;
struct udev_monitor;

namespace device {

// The devices of one udev subsystem: those there now, then those that come
// and go, reported from the main loop through udev's monitor.
class UdevDeviceWatcher {
 public:
  class Delegate {
   public:
    // `device` is valid for the call only.
    virtual void OnDeviceAdded(udev_device* device) = 0;
    virtual void OnDeviceRemoved(const std::string& syspath) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // Reports the devices there now before it returns. Without udev it logs
  // that `what` (say "no serial ports") follows and reports nothing.
  UdevDeviceWatcher(const char* subsystem, const char* what, Delegate* delegate);
  UdevDeviceWatcher(const UdevDeviceWatcher&) = delete;
  UdevDeviceWatcher& operator=(const UdevDeviceWatcher&) = delete;
  ~UdevDeviceWatcher();

 private:
  static gboolean OnMonitorReadable(int fd, GIOCondition condition, gpointer data);

  Delegate* const delegate_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  guint watch_ = 0;
};

}  // namespace device

#endif  // SERVICES_DEVICE_UDEV_DEVICE_WATCHER_H_

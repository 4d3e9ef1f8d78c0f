// The machine's HID interfaces from udev: every "hidraw" device, described
// by its "hid" parent (ids, name, serial number and the report descriptor
// in sysfs). Interfaces of one USB device share the USB device's sysfs
// path as their physical device id. udev's monitor reports changes.
#include <glib-unix.h>
#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/logging.h"
#include "services/device/hid/hid_manager_impl.h"

namespace device {

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && bytes.size() < (1u << 16))
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

class HidManagerLinux : public HidManagerImpl {
 public:
  HidManagerLinux() : udev_(udev_new()) {
    if (!udev_) {
      LOG(ERROR) << "udev is not available: no HID devices";
      return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) == 0 &&
        udev_monitor_enable_receiving(monitor_) == 0) {
      watch_ = g_unix_fd_add(udev_monitor_get_fd(monitor_), G_IO_IN,
                             &HidManagerLinux::OnMonitorReadable, this);
    }
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (!enumerate) return;
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
      if (!device) continue;
      Consider(device);
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
  }

  ~HidManagerLinux() override {
    if (watch_) g_source_remove(watch_);
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }

 private:
  static gboolean OnMonitorReadable(int fd, GIOCondition condition, gpointer data) {
    auto* self = static_cast<HidManagerLinux*>(data);
    udev_device* device = udev_monitor_receive_device(self->monitor_);
    if (!device) return G_SOURCE_CONTINUE;
    const char* action = udev_device_get_action(device);
    const char* syspath = udev_device_get_syspath(device);
    if (action && syspath) {
      if (std::strcmp(action, "remove") == 0)
        self->RemoveDevice(syspath);
      else if (std::strcmp(action, "add") == 0)
        self->Consider(device);
    }
    udev_device_unref(device);
    return G_SOURCE_CONTINUE;
  }

  void Consider(udev_device* device) {
    const char* syspath = udev_device_get_syspath(device);
    const char* devnode = udev_device_get_devnode(device);
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    if (!syspath || !devnode || !hid) return;
    // "HID_ID" is "bus:vendor:product" in hexadecimal.
    const char* id = udev_device_get_property_value(hid, "HID_ID");
    unsigned bus = 0, vendor = 0, product = 0;
    if (!id || std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return;
    auto info = std::make_unique<mojom::HidDeviceInfo>();
    info->vendor_id = static_cast<uint16_t>(vendor);
    info->product_id = static_cast<uint16_t>(product);
    if (const char* name = udev_device_get_property_value(hid, "HID_NAME"))
      info->product_name = name;
    if (const char* serial = udev_device_get_property_value(hid, "HID_UNIQ"))
      info->serial_number = serial;
    info->device_node = devnode;
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hid, "usb", "usb_device")) {
      if (const char* path = udev_device_get_syspath(usb)) info->physical_device_id = path;
    } else if (const char* phys = udev_device_get_property_value(hid, "HID_PHYS")) {
      // Without a USB parent the physical path names the device up to its
      // interface part ("/input0").
      std::string path = phys;
      const size_t slash = path.rfind("/input");
      info->physical_device_id = slash == std::string::npos ? path : path.substr(0, slash);
    }
    const char* hid_path = udev_device_get_syspath(hid);
    if (hid_path) info->report_descriptor = ReadFile(std::string(hid_path) + "/report_descriptor");
    AddDevice(syspath, std::move(info));
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  guint watch_ = 0;
};

}  // namespace

// static
std::unique_ptr<HidManagerImpl> HidManagerImpl::Create() {
  return std::make_unique<HidManagerLinux>();
}

}  // namespace device

// The machine's HID interfaces from udev: every "hidraw" device, described
// by its "hid" parent (ids, name, serial number and the report descriptor
// in sysfs). Interfaces of one USB device share the USB device's sysfs
// path as their physical device id. udev's monitor reports changes.
#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "services/device/hid/hid_manager_impl.h"
#include "services/device/udev_device_watcher.h"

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

class HidManagerLinux : public HidManagerImpl, public UdevDeviceWatcher::Delegate {
 public:
  HidManagerLinux() : watcher_("hidraw", "no HID devices", this) {}

 private:
  void OnDeviceAdded(udev_device* device) override { Consider(device); }
  void OnDeviceRemoved(const std::string& syspath) override { RemoveDevice(syspath); }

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

  UdevDeviceWatcher watcher_;
};

}  // namespace

// static
std::unique_ptr<HidManagerImpl> HidManagerImpl::Create() {
  return std::make_unique<HidManagerLinux>();
}

}  // namespace device

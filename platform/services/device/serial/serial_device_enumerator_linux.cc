// The machine's serial ports from udev: every "tty" device with a device
// node and a parent device (virtual consoles and pseudo-terminals have
// none), named and identified by the properties udev's rules give USB
// adapters. udev's monitor reports ports as they come and go.
#include <glib-unix.h>
#include <libudev.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/logging.h"
#include "services/device/serial/serial_device_enumerator.h"

namespace device {

namespace {

// udev escapes bytes of its "_ENC" properties as \xNN.
std::string DecodeUdevString(const char* encoded) {
  std::string out;
  for (const char* p = encoded; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
        std::isxdigit(static_cast<unsigned char>(p[3]))) {
      out.push_back(static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16)));
      p += 3;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::optional<uint16_t> HexId(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

class SerialDeviceEnumeratorLinux : public SerialDeviceEnumerator {
 public:
  SerialDeviceEnumeratorLinux() : udev_(udev_new()) {
    if (!udev_) {
      LOG(ERROR) << "udev is not available: no serial ports";
      return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) == 0 &&
        udev_monitor_enable_receiving(monitor_) == 0) {
      watch_ = g_unix_fd_add(udev_monitor_get_fd(monitor_), G_IO_IN,
                             &SerialDeviceEnumeratorLinux::OnMonitorReadable, this);
    }
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (!enumerate) return;
    udev_enumerate_add_match_subsystem(enumerate, "tty");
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

  ~SerialDeviceEnumeratorLinux() override {
    if (watch_) g_source_remove(watch_);
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
  }

 private:
  static gboolean OnMonitorReadable(int fd, GIOCondition condition, gpointer data) {
    auto* self = static_cast<SerialDeviceEnumeratorLinux*>(data);
    udev_device* device = udev_monitor_receive_device(self->monitor_);
    if (!device) return G_SOURCE_CONTINUE;
    const char* action = udev_device_get_action(device);
    const char* syspath = udev_device_get_syspath(device);
    if (action && syspath) {
      if (std::string(action) == "remove")
        self->RemovePort(syspath);
      else if (std::string(action) == "add")
        self->Consider(device);
    }
    udev_device_unref(device);
    return G_SOURCE_CONTINUE;
  }

  void Consider(udev_device* device) {
    const char* subsystem = udev_device_get_subsystem(device);
    const char* syspath = udev_device_get_syspath(device);
    const char* devnode = udev_device_get_devnode(device);
    if (!subsystem || std::string(subsystem) != "tty" || !syspath || !devnode ||
        !udev_device_get_property_value(device, "MAJOR") ||
        !udev_device_get_property_value(device, "MINOR") || !udev_device_get_parent(device))
      return;
    auto port = std::make_unique<mojom::SerialPortInfo>();
    port->path = base::FilePath(devnode);
    if (std::optional<uint16_t> vendor =
            HexId(udev_device_get_property_value(device, "ID_VENDOR_ID"))) {
      port->has_vendor_id = true;
      port->vendor_id = *vendor;
    }
    if (std::optional<uint16_t> product =
            HexId(udev_device_get_property_value(device, "ID_MODEL_ID"))) {
      port->has_product_id = true;
      port->product_id = *product;
    }
    if (const char* model = udev_device_get_property_value(device, "ID_MODEL_ENC"))
      port->display_name = DecodeUdevString(model);
    else if (const char* plain = udev_device_get_property_value(device, "ID_MODEL"))
      port->display_name = std::string(plain);
    if (const char* serial = udev_device_get_property_value(device, "ID_SERIAL_SHORT"))
      port->serial_number = std::string(serial);
    AddPort(syspath, std::move(port));
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  guint watch_ = 0;
};

}  // namespace

// static
std::unique_ptr<SerialDeviceEnumerator> SerialDeviceEnumerator::Create() {
  return std::make_unique<SerialDeviceEnumeratorLinux>();
}

}  // namespace device

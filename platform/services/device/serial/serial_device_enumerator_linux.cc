// The machine's serial ports from udev: every "tty" device with a device
// node and a parent device (virtual consoles and pseudo-terminals have
// none), named and identified by the properties udev's rules give USB
// adapters. udev's monitor reports ports as they come and go.
#include <libudev.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "services/device/serial/serial_device_enumerator.h"
#include "services/device/udev_device_watcher.h"

namespace device {

namespace {

// udev escapes bytes of its "_ENC" properties as \xNN.
std::string DecodeUdevString(const char* encoded) {
  // `USB\x20Serial` becomes `USB Serial`. A `\x` without two hex digits after it is copied as it
  // stands, and the tests stop at the terminating zero, so a cut-off escape is not read past its
  // end.
  std::string out;
  for (const char* p = encoded; *p; ++p) {
    if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
        std::isxdigit(static_cast<unsigned char>(p[3]))) {
      out.push_back(static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16)));
      // Three here and one from the loop pass the four characters of the escape.
      p += 3;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// The whole text must be hex and fit 16 bits: "0403" gives 1027, while "10000" (65536) and "12g4"
// (stops at the g) give nullopt. Text too big for an unsigned long is refused too, since strtoul()
// then returns its maximum.
std::optional<uint16_t> HexId(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Additions pass the filter in Consider(); removals go straight to RemovePort() with the syspath
// that served as key. A removed device that was filtered out earlier has no key there, so nothing
// happens.
class SerialDeviceEnumeratorLinux : public SerialDeviceEnumerator,
                                    public UdevDeviceWatcher::Delegate {
 public:
  SerialDeviceEnumeratorLinux() : watcher_("tty", "no serial ports", this) {}

 private:
  void OnDeviceAdded(udev_device* device) override { Consider(device); }
  void OnDeviceRemoved(const std::string& syspath) override { RemovePort(syspath); }

  void Consider(udev_device* device) {
    const char* subsystem = udev_device_get_subsystem(device);
    const char* syspath = udev_device_get_syspath(device);
    const char* devnode = udev_device_get_devnode(device);
    // `subsystem` is tested for null first because a std::string cannot be built from null.
    if (!subsystem || std::string(subsystem) != "tty" || !syspath || !devnode ||
        !udev_device_get_property_value(device, "MAJOR") ||
        !udev_device_get_property_value(device, "MINOR") || !udev_device_get_parent(device))
      return;
    auto port = std::make_unique<mojom::SerialPortInfo>();
    port->path = base::FilePath(devnode);
    // A missing or malformed id only leaves the has_ flag unset; the port is still listed.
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
    // The encoded name is preferred because it keeps characters, such as spaces, that udev
    // replaces in ID_MODEL. With neither, display_name keeps its default.
    if (const char* model = udev_device_get_property_value(device, "ID_MODEL_ENC"))
      port->display_name = DecodeUdevString(model);
    else if (const char* plain = udev_device_get_property_value(device, "ID_MODEL"))
      port->display_name = std::string(plain);
    if (const char* serial = udev_device_get_property_value(device, "ID_SERIAL_SHORT"))
      port->serial_number = std::string(serial);
    AddPort(syspath, std::move(port));
  }

  // As a member of the derived class it is built after the base's maps and destroyed before them,
  // so its callbacks find them alive.
  UdevDeviceWatcher watcher_;
};

}  // namespace

// static
std::unique_ptr<SerialDeviceEnumerator> SerialDeviceEnumerator::Create() {
  return std::make_unique<SerialDeviceEnumeratorLinux>();
}

}  // namespace device

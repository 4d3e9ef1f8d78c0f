// The machine's USB devices from udev: every "usb_device", described by
// its raw descriptors in sysfs ("descriptors": the device descriptor, then
// each configuration's) and its string attributes. udev's monitor reports
// changes.
#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/device/udev_device_watcher.h"
#include "services/device/usb/usb_device_linux.h"
#include "services/device/usb/usb_device_manager_impl.h"

namespace device {

namespace {

constexpr size_t kDeviceDescriptorLength = 18;
constexpr uint8_t kDeviceDescriptor = 1;

// An unreadable file gives an empty vector, so the caller's length check covers it too. Reading
// goes in blocks of 4096 bytes and stops once 65536 are held, so an endless or huge file cannot
// grow the vector without limit.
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

// A missing attribute gives nullopt, which stays distinct from one that is present but empty. The
// value is copied before trimming because udev owns the returned string; sysfs ends its values
// with a newline.
std::optional<std::string> Attribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  if (!value) return std::nullopt;
  std::string text = value;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A binary-coded version: 0x0210 is 2.1.0.
void SetVersion(uint16_t bcd, uint8_t* major, uint8_t* minor, uint8_t* subminor) {
  *major = static_cast<uint8_t>(bcd >> 8);
  *minor = static_cast<uint8_t>((bcd >> 4) & 0xF);
  *subminor = static_cast<uint8_t>(bcd & 0xF);
}

// The sysfs path is the key throughout: Consider() files a device's address under it,
// CreateBackend() looks it up there, and removal drops it.
class UsbDeviceManagerLinux : public UsbDeviceManagerImpl, public UdevDeviceWatcher::Delegate {
 public:
  UsbDeviceManagerLinux() : watcher_("usb", "no USB devices", this) {}

 private:
  void OnDeviceAdded(udev_device* device) override { Consider(device); }
  void OnDeviceRemoved(const std::string& syspath) override {
    RemoveDevice(syspath);
    addresses_.erase(syspath);
  }

  std::unique_ptr<UsbDeviceBackend> CreateBackend(const std::string& key) override {
    auto it = addresses_.find(key);
    // Devices whose bus or device number was unusable have no entry, so they can be listed yet get
    // no backend.
    if (it == addresses_.end()) return nullptr;
    // The libusb context is made for the first backend asked for and shared by later ones, so
    // merely listing devices does not need it.
    if (!libusb_) libusb_ = LibusbContext::Create();
    return CreateLibusbBackend(libusb_, it->second.first, it->second.second);
  }

  void Consider(udev_device* device) {
    const char* syspath = udev_device_get_syspath(device);
    const char* devtype = udev_device_get_devtype(device);
    // The "usb" subsystem also reports the interfaces of each device, with another devtype; they
    // must not be listed as devices.
    if (!syspath || !devtype || std::string(devtype) != "usb_device") return;
    const std::vector<uint8_t> d = ReadFile(std::string(syspath) + "/descriptors");
    // With 18 bytes present, the fixed indexes read below, up to 13, are in range.
    if (d.size() < kDeviceDescriptorLength || d[0] < kDeviceDescriptorLength ||
        d[1] != kDeviceDescriptor)
      return;
    auto info = std::make_unique<mojom::UsbDeviceInfo>();
    // Descriptor numbers are little-endian: the bytes 0x10, 0x02 make 0x0210, which SetVersion()
    // splits into 2, 1 and 0.
    SetVersion(static_cast<uint16_t>(d[2] | d[3] << 8), &info->usb_version_major,
               &info->usb_version_minor, &info->usb_version_subminor);
    info->class_code = d[4];
    info->subclass_code = d[5];
    info->protocol_code = d[6];
    info->vendor_id = static_cast<uint16_t>(d[8] | d[9] << 8);
    info->product_id = static_cast<uint16_t>(d[10] | d[11] << 8);
    SetVersion(static_cast<uint16_t>(d[12] | d[13] << 8), &info->device_version_major,
               &info->device_version_minor, &info->device_version_subminor);
    info->manufacturer_name = Attribute(device, "manufacturer");
    info->product_name = Attribute(device, "product");
    info->serial_number = Attribute(device, "serial");
    info->configurations = ParseUsbConfigurations(
        std::vector<uint8_t>(d.begin() + d[0], d.end()));
    // A missing or empty attribute, as on an unconfigured device, yields 0.
    info->active_configuration =
        static_cast<uint8_t>(std::atoi(Attribute(device, "bConfigurationValue").value_or("0").c_str()));
    const int bus = std::atoi(Attribute(device, "busnum").value_or("0").c_str());
    const int address = std::atoi(Attribute(device, "devnum").value_or("0").c_str());
    // Recorded before AddDevice() so that CreateBackend() can already find the address once the
    // device is known.
    if (bus > 0 && address > 0) addresses_[syspath] = {bus, address};
    AddDevice(syspath, std::move(info));
  }

  // usbfs's bus and device numbers, by sysfs path.
  std::map<std::string, std::pair<int, int>> addresses_;
  std::shared_ptr<LibusbContext> libusb_;
  // Declared last, so it is constructed after the map its callbacks change and destroyed before
  // it.
  UdevDeviceWatcher watcher_;
};

}  // namespace

// static
std::unique_ptr<UsbDeviceManagerImpl> UsbDeviceManagerImpl::Create() {
  return std::make_unique<UsbDeviceManagerLinux>();
}

}  // namespace device

#ifndef SERVICES_DEVICE_HID_HID_REPORT_DESCRIPTOR_H_
#define SERVICES_DEVICE_HID_HID_REPORT_DESCRIPTOR_H_

#include <cstdint>
#include <vector>

#include "services/device/public/mojom/hid.mojom.h"

namespace device {

// The top-level collections of a HID report descriptor, each with its
// usage, the report ids declared inside it, its nested collections and the
// input, output and feature reports of the fields declared in each. A
// truncated descriptor yields what was complete before the cut.
struct ParsedHidReportDescriptor {
  std::vector<mojom::HidCollectionInfoPtr> collections;
  bool has_report_id = false;
};

ParsedHidReportDescriptor ParseHidReportDescriptor(const std::vector<uint8_t>& descriptor);

// Usages whose reports pages must not read (keyboards, pointers, system
// controls): a device made only of such collections is refused.
bool IsProtectedHidUsage(const mojom::HidUsageAndPage& usage);

// Whether the device service refuses `device` (its collections filled).
bool IsExcludedByHidBlocklist(const mojom::HidDeviceInfo& device);

}  // namespace device

#endif  // SERVICES_DEVICE_HID_HID_REPORT_DESCRIPTOR_H_

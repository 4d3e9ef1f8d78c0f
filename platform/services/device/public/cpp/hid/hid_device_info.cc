#include "services/device/public/cpp/hid/hid_device_info.h"

namespace device {

mojom::HidDeviceInfoPtr CloneHidDeviceInfo(const mojom::HidDeviceInfo& device) {
  auto copy = std::make_unique<mojom::HidDeviceInfo>();
  copy->guid = device.guid;
  copy->physical_device_id = device.physical_device_id;
  copy->vendor_id = device.vendor_id;
  copy->product_id = device.product_id;
  copy->product_name = device.product_name;
  copy->serial_number = device.serial_number;
  for (const auto& collection : device.collections) {
    auto c = std::make_unique<mojom::HidCollectionInfo>();
    c->usage = std::make_unique<mojom::HidUsageAndPage>();
    if (collection && collection->usage) {
      c->usage->usage = collection->usage->usage;
      c->usage->usage_page = collection->usage->usage_page;
    }
    if (collection) c->report_ids = collection->report_ids;
    copy->collections.push_back(std::move(c));
  }
  copy->has_report_id = device.has_report_id;
  copy->report_descriptor = device.report_descriptor;
  copy->device_node = device.device_node;
  copy->is_excluded_by_blocklist = device.is_excluded_by_blocklist;
  return copy;
}

}  // namespace device

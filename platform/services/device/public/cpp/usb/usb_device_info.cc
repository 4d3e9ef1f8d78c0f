/*
 * Copies a USB device description down its whole tree, from the device through configurations,
 * interfaces and alternates to endpoints. Each level builds a new node, fills it completely and
 * then moves it into its parent's list, so the copy holds none of the source's nodes. Null nodes
 * are skipped at each level, which can make a list shorter than its source.
 */
#include "services/device/public/cpp/usb/usb_device_info.h"

namespace device {

mojom::UsbDeviceInfoPtr CloneUsbDeviceInfo(const mojom::UsbDeviceInfo& device) {
  auto copy = std::make_unique<mojom::UsbDeviceInfo>();
  copy->guid = device.guid;
  copy->usb_version_major = device.usb_version_major;
  copy->usb_version_minor = device.usb_version_minor;
  copy->usb_version_subminor = device.usb_version_subminor;
  copy->class_code = device.class_code;
  copy->subclass_code = device.subclass_code;
  copy->protocol_code = device.protocol_code;
  copy->vendor_id = device.vendor_id;
  copy->product_id = device.product_id;
  copy->device_version_major = device.device_version_major;
  copy->device_version_minor = device.device_version_minor;
  copy->device_version_subminor = device.device_version_subminor;
  copy->manufacturer_name = device.manufacturer_name;
  copy->product_name = device.product_name;
  copy->serial_number = device.serial_number;
  copy->active_configuration = device.active_configuration;
  for (const auto& configuration : device.configurations) {
    // Later entries move up when one is dropped, so find a configuration by its
    // configuration_value and not by its index in the source. active_configuration is copied as it
    // stands and not checked against this list.
    if (!configuration) continue;
    auto c = std::make_unique<mojom::UsbConfigurationInfo>();
    c->configuration_value = configuration->configuration_value;
    for (const auto& interface : configuration->interfaces) {
      if (!interface) continue;
      auto i = std::make_unique<mojom::UsbInterfaceInfo>();
      i->interface_number = interface->interface_number;
      for (const auto& alternate : interface->alternates) {
        if (!alternate) continue;
        auto a = std::make_unique<mojom::UsbAlternateInterfaceInfo>();
        a->alternate_setting = alternate->alternate_setting;
        a->class_code = alternate->class_code;
        a->subclass_code = alternate->subclass_code;
        a->protocol_code = alternate->protocol_code;
        for (const auto& endpoint : alternate->endpoints) {
          if (!endpoint) continue;
          auto e = std::make_unique<mojom::UsbEndpointInfo>();
          e->endpoint_number = endpoint->endpoint_number;
          e->direction = endpoint->direction;
          e->type = endpoint->type;
          e->packet_size = endpoint->packet_size;
          // The move leaves `e` null, so the node has to be complete by now; the same goes for
          // `a`, `i` and `c` below.
          a->endpoints.push_back(std::move(e));
        }
        i->alternates.push_back(std::move(a));
      }
      c->interfaces.push_back(std::move(i));
    }
    copy->configurations.push_back(std::move(c));
  }
  return copy;
}

}  // namespace device

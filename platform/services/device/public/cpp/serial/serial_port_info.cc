/*
 * Copies a serial port description into a new object that the caller owns; the has_ flags travel
 * with the ids they qualify, so an absent id stays absent.
 */
#include "services/device/public/cpp/serial/serial_port_info.h"

namespace device {

mojom::SerialPortInfoPtr CloneSerialPortInfo(const mojom::SerialPortInfo& port) {
  auto copy = std::make_unique<mojom::SerialPortInfo>();
  copy->token = port.token;
  copy->path = port.path;
  copy->has_vendor_id = port.has_vendor_id;
  copy->vendor_id = port.vendor_id;
  copy->has_product_id = port.has_product_id;
  copy->product_id = port.product_id;
  copy->display_name = port.display_name;
  copy->serial_number = port.serial_number;
  return copy;
}

}  // namespace device

#ifndef SERVICES_DEVICE_PUBLIC_CPP_SERIAL_SERIAL_PORT_INFO_H_
#define SERVICES_DEVICE_PUBLIC_CPP_SERIAL_SERIAL_PORT_INFO_H_

#include "services/device/public/mojom/serial.mojom.h"

namespace device {

// A copy of every member of `port`.
mojom::SerialPortInfoPtr CloneSerialPortInfo(const mojom::SerialPortInfo& port);

}  // namespace device

#endif  // SERVICES_DEVICE_PUBLIC_CPP_SERIAL_SERIAL_PORT_INFO_H_

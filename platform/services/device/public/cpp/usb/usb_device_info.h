#ifndef SERVICES_DEVICE_PUBLIC_CPP_USB_USB_DEVICE_INFO_H_
#define SERVICES_DEVICE_PUBLIC_CPP_USB_USB_DEVICE_INFO_H_

#include "services/device/public/mojom/usb.mojom.h"

namespace device {

// A deep copy.
mojom::UsbDeviceInfoPtr CloneUsbDeviceInfo(const mojom::UsbDeviceInfo& device);

}  // namespace device

#endif  // SERVICES_DEVICE_PUBLIC_CPP_USB_USB_DEVICE_INFO_H_

/*
 * Declares the deep copies of a whole HID device and of one collection with its subtree; the
 * device copy is built from the other.
 */
#ifndef SERVICES_DEVICE_PUBLIC_CPP_HID_HID_DEVICE_INFO_H_
#define SERVICES_DEVICE_PUBLIC_CPP_HID_HID_DEVICE_INFO_H_

#include "services/device/public/mojom/hid.mojom.h"

namespace device {

// A deep copy.
mojom::HidDeviceInfoPtr CloneHidDeviceInfo(const mojom::HidDeviceInfo& device);
mojom::HidCollectionInfoPtr CloneHidCollectionInfo(const mojom::HidCollectionInfo& collection);

}  // namespace device

#endif  // SERVICES_DEVICE_PUBLIC_CPP_HID_HID_DEVICE_INFO_H_

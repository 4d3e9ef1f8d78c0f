/*
 * Takes requests for serial, HID and USB access over bound DeviceService pipes and passes each to
 * the manager for its kind of device. A manager is built on the first such request and serves
 * later ones too.
 */
#include "services/device/device_service.h"

#include <utility>

#include "services/device/hid/hid_manager_impl.h"
#include "services/device/serial/serial_device_enumerator.h"
#include "services/device/serial/serial_port_manager_impl.h"
#include "services/device/usb/usb_device_manager_impl.h"

namespace device {

// Both are defined here, where the managers' headers are included: the class header only
// forward-declares them, and a unique_ptr must see the full type to delete it.
DeviceService::DeviceService() = default;
DeviceService::~DeviceService() = default;

void DeviceService::Bind(mojo::PendingReceiver<mojom::DeviceService> receiver) {
  receivers_.Add(this, std::move(receiver));
}

void DeviceService::BindSerialPortManager(
    mojo::PendingReceiver<mojom::SerialPortManager> receiver) {
  if (!serial_port_manager_) {
    serial_port_manager_ =
        std::make_unique<SerialPortManagerImpl>(SerialDeviceEnumerator::Create());
  }
  serial_port_manager_->Bind(std::move(receiver));
}

void DeviceService::BindHidManager(mojo::PendingReceiver<mojom::HidManager> receiver) {
  if (!hid_manager_) hid_manager_ = HidManagerImpl::Create();
  hid_manager_->Bind(std::move(receiver));
}

void DeviceService::BindUsbDeviceManager(
    mojo::PendingReceiver<mojom::UsbDeviceManager> receiver) {
  if (!usb_device_manager_) usb_device_manager_ = UsbDeviceManagerImpl::Create();
  usb_device_manager_->Bind(std::move(receiver));
}

}  // namespace device

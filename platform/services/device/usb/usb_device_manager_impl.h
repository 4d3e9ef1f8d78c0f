#ifndef SERVICES_DEVICE_USB_USB_DEVICE_MANAGER_IMPL_H_
#define SERVICES_DEVICE_USB_USB_DEVICE_MANAGER_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote_set.h"
#include "services/device/public/mojom/usb.mojom.h"
#include "services/device/usb/usb_device_impl.h"

namespace device {

// The configurations of a device's raw descriptors (the device descriptor
// then every configuration's, as sysfs has them): each with its interfaces
// and their alternate settings. What is cut short ends the list.
std::vector<mojom::UsbConfigurationInfoPtr> ParseUsbConfigurations(
    const std::vector<uint8_t>& descriptors);

// The USB devices plugged in now, each under a guid of its own for as long
// as it stays, told to every client as they come and go. UI thread.
class UsbDeviceManagerImpl : public mojom::UsbDeviceManager {
 public:
  // The machine's devices, from udev's "usb" devices.
  static std::unique_ptr<UsbDeviceManagerImpl> Create();

  UsbDeviceManagerImpl();
  UsbDeviceManagerImpl(const UsbDeviceManagerImpl&) = delete;
  UsbDeviceManagerImpl& operator=(const UsbDeviceManagerImpl&) = delete;
  ~UsbDeviceManagerImpl() override;

  void Bind(mojo::PendingReceiver<mojom::UsbDeviceManager> receiver);

  // mojom::UsbDeviceManager:
  void EnumerateDevicesAndSetClient(mojo::PendingRemote<mojom::UsbDeviceManagerClient> client,
                                    EnumerateDevicesAndSetClientCallback callback) override;
  void GetDevice(const std::string& guid, const std::vector<uint8_t>& blocked_interface_classes,
                 mojo::PendingReceiver<mojom::UsbDevice> device) override;

 protected:
  // `key` names the device for its removal (its sysfs path); the guid is
  // given here.
  void AddDevice(const std::string& key, mojom::UsbDeviceInfoPtr device);
  void RemoveDevice(const std::string& key);
  // What drives the device under `key`; none where devices cannot be
  // opened.
  virtual std::unique_ptr<UsbDeviceBackend> CreateBackend(const std::string& key);

 private:
  std::map<std::string, mojom::UsbDeviceInfoPtr> devices_;  // by key
  // Devices handed out, closed when they are unplugged.
  std::vector<std::unique_ptr<UsbDeviceImpl>> open_devices_;
  mojo::ReceiverSet<mojom::UsbDeviceManager> receivers_;
  mojo::RemoteSet<mojom::UsbDeviceManagerClient> clients_;
};

}  // namespace device

#endif  // SERVICES_DEVICE_USB_USB_DEVICE_MANAGER_IMPL_H_

#ifndef SERVICES_DEVICE_DEVICE_SERVICE_H_
#define SERVICES_DEVICE_DEVICE_SERVICE_H_

#include <memory>

#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/device/public/mojom/device_service.mojom.h"

namespace device {

class HidManagerImpl;
class SerialPortManagerImpl;
class UsbDeviceManagerImpl;

// The machine's devices for the browser. It runs in the browser process on
// the UI thread (the port I/O has threads of its own); its managers are
// made on first use.
class DeviceService : public mojom::DeviceService {
 public:
  DeviceService();
  DeviceService(const DeviceService&) = delete;
  DeviceService& operator=(const DeviceService&) = delete;
  ~DeviceService() override;

  void Bind(mojo::PendingReceiver<mojom::DeviceService> receiver);

  // mojom::DeviceService:
  void BindSerialPortManager(
      mojo::PendingReceiver<mojom::SerialPortManager> receiver) override;
  void BindHidManager(mojo::PendingReceiver<mojom::HidManager> receiver) override;
  void BindUsbDeviceManager(mojo::PendingReceiver<mojom::UsbDeviceManager> receiver) override;

 private:
  std::unique_ptr<SerialPortManagerImpl> serial_port_manager_;
  std::unique_ptr<HidManagerImpl> hid_manager_;
  std::unique_ptr<UsbDeviceManagerImpl> usb_device_manager_;
  mojo::ReceiverSet<mojom::DeviceService> receivers_;
};

}  // namespace device

#endif  // SERVICES_DEVICE_DEVICE_SERVICE_H_

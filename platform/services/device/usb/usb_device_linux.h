#ifndef SERVICES_DEVICE_USB_USB_DEVICE_LINUX_H_
#define SERVICES_DEVICE_USB_USB_DEVICE_LINUX_H_

#include <atomic>
#include <memory>
#include <thread>

#include "services/device/usb/usb_device_impl.h"

struct libusb_context;

namespace device {

// libusb's context with a thread of its own that completes transfers.
class LibusbContext {
 public:
  // Null when libusb cannot start (no usbfs).
  static std::shared_ptr<LibusbContext> Create();
  LibusbContext(const LibusbContext&) = delete;
  LibusbContext& operator=(const LibusbContext&) = delete;
  ~LibusbContext();

  libusb_context* get() const { return context_; }

 private:
  explicit LibusbContext(libusb_context* context);
  void Run();

  libusb_context* context_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The device at `bus` and `address` (usbfs's numbers) through libusb.
std::unique_ptr<UsbDeviceBackend> CreateLibusbBackend(std::shared_ptr<LibusbContext> context,
                                                      int bus, int address);

}  // namespace device

#endif  // SERVICES_DEVICE_USB_USB_DEVICE_LINUX_H_

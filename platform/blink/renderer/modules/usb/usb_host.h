#ifndef BLINK_RENDERER_MODULES_USB_USB_HOST_H_
#define BLINK_RENDERER_MODULES_USB_USB_HOST_H_

#include "blink/public/mojom/usb/web_usb_service.mojom.h"

namespace blink {

// A frame's way to the browser's WebUSB service (its frame client's), with
// the devices' comings and goings for every script context of the frame.
class UsbHost {
 public:
  class Listener {
   public:
    virtual void OnDeviceChange(bool added, const device::mojom::UsbDeviceInfo& device) = 0;
    // The host is going (before the contexts of its frame may be).
    virtual void OnUsbHostGone() = 0;

   protected:
    virtual ~Listener() = default;
  };

  virtual ~UsbHost() = default;
  virtual mojom::WebUsbService* service() = 0;
  virtual void AddListener(Listener* listener) = 0;
  virtual void RemoveListener(Listener* listener) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_USB_USB_HOST_H_

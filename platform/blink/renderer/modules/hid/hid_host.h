#ifndef BLINK_RENDERER_MODULES_HID_HID_HOST_H_
#define BLINK_RENDERER_MODULES_HID_HID_HOST_H_

#include "blink/public/mojom/hid/hid.mojom.h"

namespace blink {

// A frame's way to the browser's HID service (its frame client's), with
// the devices' comings and goings for every script context of the frame.
class HidHost {
 public:
  class Listener {
   public:
    enum class Change { kAdded, kRemoved, kChanged };
    virtual void OnDeviceChange(Change change, const device::mojom::HidDeviceInfo& device) = 0;
    // The host is going (before the contexts of its frame may be).
    virtual void OnHidHostGone() = 0;

   protected:
    virtual ~Listener() = default;
  };

  virtual ~HidHost() = default;
  virtual mojom::HidService* service() = 0;
  virtual void AddListener(Listener* listener) = 0;
  virtual void RemoveListener(Listener* listener) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_HID_HID_HOST_H_

#ifndef BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_HOST_H_
#define BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_HOST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "blink/public/mojom/bluetooth/web_bluetooth.mojom.h"

namespace blink {

// A frame's way to the browser's Web Bluetooth service (its frame
// client's), with the devices' disconnections and characteristics' values
// for every script context of the frame.
class BluetoothHost {
 public:
  class Listener {
   public:
    virtual void OnServerDisconnected(const std::string& device_id) = 0;
    virtual void OnValueChanged(const std::string& characteristic_id,
                                const std::vector<uint8_t>& value) = 0;
    // The host is going (before the contexts of its frame may be).
    virtual void OnBluetoothHostGone() = 0;

   protected:
    virtual ~Listener() = default;
  };

  virtual ~BluetoothHost() = default;
  virtual mojom::WebBluetoothService* service() = 0;
  virtual void AddListener(Listener* listener) = 0;
  virtual void RemoveListener(Listener* listener) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_BLUETOOTH_BLUETOOTH_HOST_H_

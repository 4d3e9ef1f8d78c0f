#ifndef BLINK_RENDERER_MODULES_SERIAL_SERIAL_HOST_H_
#define BLINK_RENDERER_MODULES_SERIAL_SERIAL_HOST_H_

#include "blink/public/mojom/serial/serial.mojom.h"

namespace blink {

// A frame's way to the browser's serial service (its frame client's), with
// the ports' comings and goings for every script context of the frame.
class SerialHost {
 public:
  class Listener {
   public:
    virtual void OnPortConnectedStateChanged(const mojom::SerialPortInfo& port,
                                             bool connected) = 0;
    // The host is going (before the contexts of its frame may be).
    virtual void OnSerialHostGone() = 0;

   protected:
    virtual ~Listener() = default;
  };

  virtual ~SerialHost() = default;
  virtual mojom::SerialService* service() = 0;
  virtual void AddListener(Listener* listener) = 0;
  virtual void RemoveListener(Listener* listener) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_SERIAL_SERIAL_HOST_H_

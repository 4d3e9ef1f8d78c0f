#ifndef SERVICES_DEVICE_SERIAL_SERIAL_DEVICE_ENUMERATOR_H_
#define SERVICES_DEVICE_SERIAL_SERIAL_DEVICE_ENUMERATOR_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/unguessable_token.h"
#include "services/device/public/mojom/serial.mojom.h"

namespace device {

// The serial ports plugged in now, each under a token of its own for as
// long as it stays, and their comings and goings. UI thread.
class SerialDeviceEnumerator {
 public:
  class Observer {
   public:
    virtual void OnPortAdded(const mojom::SerialPortInfo& port) = 0;
    virtual void OnPortRemoved(const mojom::SerialPortInfo& port) = 0;

   protected:
    virtual ~Observer() = default;
  };

  // The machine's ports, from udev's "tty" devices.
  static std::unique_ptr<SerialDeviceEnumerator> Create();

  SerialDeviceEnumerator();
  SerialDeviceEnumerator(const SerialDeviceEnumerator&) = delete;
  SerialDeviceEnumerator& operator=(const SerialDeviceEnumerator&) = delete;
  virtual ~SerialDeviceEnumerator();

  // Copies, in token order.
  std::vector<mojom::SerialPortInfoPtr> GetDevices() const;
  // The port with `token`, or null.
  const mojom::SerialPortInfo* GetPort(const base::UnguessableToken& token) const;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

 protected:
  // `key` names the device for its removal (its sysfs path); a key already
  // known replaces nothing.
  void AddPort(const std::string& key, mojom::SerialPortInfoPtr port);
  void RemovePort(const std::string& key);

 private:
  std::map<base::UnguessableToken, mojom::SerialPortInfoPtr> ports_;
  std::map<std::string, base::UnguessableToken> keys_;
  base::ObserverList<Observer> observers_;
};

}  // namespace device

#endif  // SERVICES_DEVICE_SERIAL_SERIAL_DEVICE_ENUMERATOR_H_

/*
 * Keeps the current ports in two maps, from device key to token and from token to port, and tells
 * observers of changes. A subclass feeds it through AddPort() and RemovePort(), while readers go
 * by token or take copies. Both maps are updated before observers run, so a lookup from inside a
 * callback sees the new state.
 */
#include "services/device/serial/serial_device_enumerator.h"

#include <utility>

#include "services/device/public/cpp/serial/serial_port_info.h"

namespace device {

SerialDeviceEnumerator::SerialDeviceEnumerator() = default;
SerialDeviceEnumerator::~SerialDeviceEnumerator() = default;

std::vector<mojom::SerialPortInfoPtr> SerialDeviceEnumerator::GetDevices() const {
  std::vector<mojom::SerialPortInfoPtr> devices;
  for (const auto& [token, port] : ports_)
    devices.push_back(CloneSerialPortInfo(*port));
  return devices;
}

// The pointer leads to the stored object itself and is valid only until that port is removed.
const mojom::SerialPortInfo* SerialDeviceEnumerator::GetPort(
    const base::UnguessableToken& token) const {
  auto it = ports_.find(token);
  return it == ports_.end() ? nullptr : it->second.get();
}

void SerialDeviceEnumerator::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void SerialDeviceEnumerator::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

void SerialDeviceEnumerator::AddPort(const std::string& key,
                                     mojom::SerialPortInfoPtr port) {
  if (keys_.count(key))
    return;
  // Overwrites a token the caller may have set. A device plugged in again gets a new one, so its
  // old token finds nothing.
  port->token = base::UnguessableToken::Create();
  const base::UnguessableToken token = port->token;
  keys_[key] = token;
  const mojom::SerialPortInfo& stored = *(ports_[token] = std::move(port));
  for (Observer& observer : observers_)
    observer.OnPortAdded(stored);
}

void SerialDeviceEnumerator::RemovePort(const std::string& key) {
  auto key_it = keys_.find(key);
  if (key_it == keys_.end())
    return;
  auto it = ports_.find(key_it->second);
  keys_.erase(key_it);
  if (it == ports_.end())
    return;
  // Taken out of the map but kept alive until the observers have seen it.
  mojom::SerialPortInfoPtr gone = std::move(it->second);
  ports_.erase(it);
  for (Observer& observer : observers_)
    observer.OnPortRemoved(*gone);
}

}  // namespace device

/*
 * Joins one port enumerator to any number of pipes. Calls from users arrive through a set of
 * receivers, so a single instance and its one enumerator stand behind every bound pipe. In the
 * other direction the object is itself an observer of the enumerator, and it holds a set of client
 * remotes beside the receivers. A pipe that makes calls and a client that is told of ports are
 * thus kept apart, in two separate sets.
 */
#ifndef SERVICES_DEVICE_SERIAL_SERIAL_PORT_MANAGER_IMPL_H_
#define SERVICES_DEVICE_SERIAL_SERIAL_PORT_MANAGER_IMPL_H_

#include <memory>

#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote_set.h"
#include "services/device/public/mojom/serial.mojom.h"
#include "services/device/serial/serial_device_enumerator.h"

namespace device {

// The device service's serial port manager: the enumerator's ports for
// every bound client, and ports opened by token. UI thread.
class SerialPortManagerImpl : public mojom::SerialPortManager,
                              public SerialDeviceEnumerator::Observer {
 public:
  explicit SerialPortManagerImpl(std::unique_ptr<SerialDeviceEnumerator> enumerator);
  SerialPortManagerImpl(const SerialPortManagerImpl&) = delete;
  SerialPortManagerImpl& operator=(const SerialPortManagerImpl&) = delete;
  ~SerialPortManagerImpl() override;

  void Bind(mojo::PendingReceiver<mojom::SerialPortManager> receiver);

  // mojom::SerialPortManager:
  void SetClient(mojo::PendingRemote<mojom::SerialPortManagerClient> client) override;
  void GetDevices(GetDevicesCallback callback) override;
  void OpenPort(const base::UnguessableToken& token,
                mojom::SerialConnectionOptionsPtr options,
                mojo::PendingReceiver<mojom::SerialPort> port,
                OpenPortCallback callback) override;

 private:
  // SerialDeviceEnumerator::Observer:
  void OnPortAdded(const mojom::SerialPortInfo& port) override;
  void OnPortRemoved(const mojom::SerialPortInfo& port) override;

  // Owned here and declared before the two sets, so it is destroyed after them.
  std::unique_ptr<SerialDeviceEnumerator> enumerator_;
  mojo::ReceiverSet<mojom::SerialPortManager> receivers_;
  mojo::RemoteSet<mojom::SerialPortManagerClient> clients_;
};

}  // namespace device

#endif  // SERVICES_DEVICE_SERIAL_SERIAL_PORT_MANAGER_IMPL_H_

/*
 * Lists and opens serial ports for its bound receivers and passes the enumerator's added and
 * removed events on to each client. It owns the enumerator and observes it throughout its own
 * life. Callers open a port by token, which is turned into a path here.
 */
#include "services/device/serial/serial_port_manager_impl.h"

#include <utility>

#include "services/device/public/cpp/serial/serial_port_info.h"
#include "services/device/serial/serial_port_impl.h"

namespace device {

SerialPortManagerImpl::SerialPortManagerImpl(
    std::unique_ptr<SerialDeviceEnumerator> enumerator)
    : enumerator_(std::move(enumerator)) {
  enumerator_->AddObserver(this);
}

SerialPortManagerImpl::~SerialPortManagerImpl() {
  enumerator_->RemoveObserver(this);
}

void SerialPortManagerImpl::Bind(
    mojo::PendingReceiver<mojom::SerialPortManager> receiver) {
  receivers_.Add(this, std::move(receiver));
}

// Adds to the clients already there and replaces none. Ports present by now are not announced, so
// a new client gets them from GetDevices().
void SerialPortManagerImpl::SetClient(
    mojo::PendingRemote<mojom::SerialPortManagerClient> client) {
  clients_.Add(std::move(client));
}

void SerialPortManagerImpl::GetDevices(GetDevicesCallback callback) {
  std::move(callback).Run(enumerator_->GetDevices());
}

void SerialPortManagerImpl::OpenPort(const base::UnguessableToken& token,
                                     mojom::SerialConnectionOptionsPtr options,
                                     mojo::PendingReceiver<mojom::SerialPort> port,
                                     OpenPortCallback callback) {
  const mojom::SerialPortInfo* info = enumerator_->GetPort(token);
  // `port` is moved only if the token is still known and options were given; otherwise the
  // receiver is dropped and the answer is false.
  std::move(callback).Run(info && options &&
                          SerialPortImpl::Open(info->path, *options, std::move(port)));
}

void SerialPortManagerImpl::OnPortAdded(const mojom::SerialPortInfo& port) {
  // A message takes ownership of its argument, so each client needs its own copy.
  for (auto& [id, client] : clients_)
    client->OnPortAdded(CloneSerialPortInfo(port));
}

void SerialPortManagerImpl::OnPortRemoved(const mojom::SerialPortInfo& port) {
  for (auto& [id, client] : clients_)
    client->OnPortRemoved(CloneSerialPortInfo(port));
}

}  // namespace device

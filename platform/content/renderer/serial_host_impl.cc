/*
 * Shares one connection to the browser's serial service among many listeners and passes port
 * changes on to them. The connection is made on first use of service(), which the first
 * AddListener triggers.
 */
#include "content/renderer/serial_host_impl.h"

namespace content {

SerialHostImpl::SerialHostImpl(blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

SerialHostImpl::~SerialHostImpl() {
  // Tells listeners still registered, so they can drop their pointer to this object.
  for (Listener& listener : listeners_)
    listener.OnSerialHostGone();
}

blink::mojom::SerialService* SerialHostImpl::service() {
  if (!remote_.is_bound())
    interfaces_->GetInterface(&remote_);
  return remote_.get();
}

void SerialHostImpl::AddListener(Listener* listener) {
  listeners_.AddObserver(listener);
  // Later listeners reuse the client pipe.
  if (!client_receiver_.is_bound())
    service()->SetClient(client_receiver_.BindNewPipeAndPassRemote());
}

void SerialHostImpl::RemoveListener(Listener* listener) {
  listeners_.RemoveObserver(listener);
}

void SerialHostImpl::OnPortConnectedStateChanged(blink::mojom::SerialPortInfoPtr port,
                                                 bool connected) {
  if (!port)
    return;
  for (Listener& listener : listeners_)
    listener.OnPortConnectedStateChanged(*port, connected);
}

}  // namespace content

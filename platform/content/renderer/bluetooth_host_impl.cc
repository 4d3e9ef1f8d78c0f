/*
 * Connects a frame to the browser's Web Bluetooth service when first needed and fans its reports
 * out to the listeners. Requests go out through service(); reports come back on a separate client
 * pipe, opened by the first AddListener().
 */
#include "content/renderer/bluetooth_host_impl.h"

namespace content {

BluetoothHostImpl::BluetoothHostImpl(blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

// Listeners hear of the end while the members still exist, so they can drop their pointers.
BluetoothHostImpl::~BluetoothHostImpl() {
  for (Listener& listener : listeners_)
    listener.OnBluetoothHostGone();
}

blink::mojom::WebBluetoothService* BluetoothHostImpl::service() {
  if (!remote_.is_bound())
    interfaces_->GetInterface(&remote_);
  return remote_.get();
}

void BluetoothHostImpl::AddListener(Listener* listener) {
  listeners_.AddObserver(listener);
  // One client pipe serves all listeners; later ones find it bound.
  if (!client_receiver_.is_bound())
    service()->SetClient(client_receiver_.BindNewPipeAndPassRemote());
}

void BluetoothHostImpl::RemoveListener(Listener* listener) {
  listeners_.RemoveObserver(listener);
}

void BluetoothHostImpl::RemoteServerDisconnected(const std::string& device_id) {
  for (Listener& listener : listeners_)
    listener.OnServerDisconnected(device_id);
}

void BluetoothHostImpl::RemoteCharacteristicValueChanged(
    const std::string& characteristic_instance_id,
    const std::vector<uint8_t>& value) {
  for (Listener& listener : listeners_)
    listener.OnValueChanged(characteristic_instance_id, value);
}

}  // namespace content

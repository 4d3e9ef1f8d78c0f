/*
 * Connects a frame to the browser's HID service and passes the browser's device reports on to the
 * listeners. The service pipe is bound the first time it is needed, and the first listener also
 * registers this object as the service's client. The three report methods differ only in the kind
 * of change they hand to Report.
 */
#include "content/renderer/hid_host_impl.h"

namespace content {

HidHostImpl::HidHostImpl(blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

HidHostImpl::~HidHostImpl() {
  for (Listener& listener : listeners_) listener.OnHidHostGone();
}

blink::mojom::HidService* HidHostImpl::service() {
  if (!remote_.is_bound()) interfaces_->GetInterface(&remote_);
  return remote_.get();
}

void HidHostImpl::AddListener(Listener* listener) {
  listeners_.AddObserver(listener);
  // Later listeners share this registration, and removing the last one does not undo it.
  if (!client_receiver_.is_bound())
    service()->RegisterClient(client_receiver_.BindNewPipeAndPassRemote());
}

void HidHostImpl::RemoveListener(Listener* listener) {
  listeners_.RemoveObserver(listener);
}

void HidHostImpl::Report(Listener::Change change, const device::mojom::HidDeviceInfoPtr& device) {
  if (!device) return;
  for (Listener& listener : listeners_) listener.OnDeviceChange(change, *device);
}

void HidHostImpl::DeviceAdded(device::mojom::HidDeviceInfoPtr device) {
  Report(Listener::Change::kAdded, device);
}

void HidHostImpl::DeviceRemoved(device::mojom::HidDeviceInfoPtr device) {
  Report(Listener::Change::kRemoved, device);
}

void HidHostImpl::DeviceChanged(device::mojom::HidDeviceInfoPtr device) {
  Report(Listener::Change::kChanged, device);
}

}  // namespace content

/*
 * Hands out the frame's WebUSB service and forwards the browser's device reports to listeners,
 * with each pipe set up only when first needed.
 */
#include "content/renderer/usb_host_impl.h"

namespace content {

UsbHostImpl::UsbHostImpl(blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

UsbHostImpl::~UsbHostImpl() {
  // Runs in the destructor's body, while the host's members still exist.
  for (Listener& listener : listeners_) listener.OnUsbHostGone();
}

blink::mojom::WebUsbService* UsbHostImpl::service() {
  if (!remote_.is_bound()) interfaces_->GetInterface(&remote_);
  return remote_.get();
}

void UsbHostImpl::AddListener(Listener* listener) {
  listeners_.AddObserver(listener);
  // One receiver serves all listeners, so later additions don't register it again.
  if (!client_receiver_.is_bound())
    service()->SetClient(client_receiver_.BindNewPipeAndPassRemote());
}

void UsbHostImpl::RemoveListener(Listener* listener) {
  listeners_.RemoveObserver(listener);
}

void UsbHostImpl::Report(bool added, const device::mojom::UsbDeviceInfoPtr& device) {
  // Listeners get the device by reference, so a null one must stop here.
  if (!device) return;
  for (Listener& listener : listeners_) listener.OnDeviceChange(added, *device);
}

void UsbHostImpl::OnDeviceAdded(device::mojom::UsbDeviceInfoPtr device) {
  Report(true, device);
}

void UsbHostImpl::OnDeviceRemoved(device::mojom::UsbDeviceInfoPtr device) {
  Report(false, device);
}

}  // namespace content

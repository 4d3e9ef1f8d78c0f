/*
 * Stands between a frame's USB script objects and the browser. Callers make requests through
 * service(), while device reports arrive on the client receiver and pass through Report to the
 * listeners. Adding a listener is what sets up the reporting pipe; calling service() alone does
 * not.
 */
#ifndef CONTENT_RENDERER_USB_HOST_IMPL_H_
#define CONTENT_RENDERER_USB_HOST_IMPL_H_

#include "base/observer_list.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/renderer/modules/usb/usb_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace content {

// The frame's WebUSB service, connected on first use; the browser's device
// reports go to every listening script context.
class UsbHostImpl : public blink::UsbHost, public blink::mojom::WebUsbServiceClient {
 public:
  explicit UsbHostImpl(blink::AssociatedInterfaceProvider* interfaces);
  UsbHostImpl(const UsbHostImpl&) = delete;
  UsbHostImpl& operator=(const UsbHostImpl&) = delete;
  // Tells the listeners still registered that the host is going away.
  ~UsbHostImpl() override;

  // blink::UsbHost:
  blink::mojom::WebUsbService* service() override;
  void AddListener(Listener* listener) override;
  void RemoveListener(Listener* listener) override;

  // blink::mojom::WebUsbServiceClient:
  void OnDeviceAdded(device::mojom::UsbDeviceInfoPtr device) override;
  void OnDeviceRemoved(device::mojom::UsbDeviceInfoPtr device) override;

 private:
  // Shared path of both device reports; a null device is ignored.
  void Report(bool added, const device::mojom::UsbDeviceInfoPtr& device);

  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::WebUsbService> remote_;
  mojo::Receiver<blink::mojom::WebUsbServiceClient> client_receiver_{this};
  // Listeners are not owned and must be removed before they are destroyed.
  base::ObserverList<Listener> listeners_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_USB_HOST_IMPL_H_

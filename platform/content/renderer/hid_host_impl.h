/*
 * Declares the object that stands between blink's HID code and the browser: it gives out the
 * service and, as the service's client, takes in device reports. Two pipes are involved, one for
 * calls to the browser and one for its reports, and both are bound lazily.
 */
#ifndef CONTENT_RENDERER_HID_HOST_IMPL_H_
#define CONTENT_RENDERER_HID_HOST_IMPL_H_

#include "base/observer_list.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/renderer/modules/hid/hid_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace content {

// The frame's HID service, connected on first use; the browser's device
// reports go to every listening script context.
class HidHostImpl : public blink::HidHost, public blink::mojom::HidManagerClient {
 public:
  explicit HidHostImpl(blink::AssociatedInterfaceProvider* interfaces);
  HidHostImpl(const HidHostImpl&) = delete;
  HidHostImpl& operator=(const HidHostImpl&) = delete;
  ~HidHostImpl() override;

  // blink::HidHost:
  blink::mojom::HidService* service() override;
  void AddListener(Listener* listener) override;
  void RemoveListener(Listener* listener) override;

  // blink::mojom::HidManagerClient:
  void DeviceAdded(device::mojom::HidDeviceInfoPtr device) override;
  void DeviceRemoved(device::mojom::HidDeviceInfoPtr device) override;
  void DeviceChanged(device::mojom::HidDeviceInfoPtr device) override;

 private:
  void Report(Listener::Change change, const device::mojom::HidDeviceInfoPtr& device);

  // Not owned; it has to stay valid as long as the service may still need connecting.
  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::HidService> remote_;
  mojo::Receiver<blink::mojom::HidManagerClient> client_receiver_{this};
  // The list does not own its listeners, so one that goes away before the host must remove itself
  // first.
  base::ObserverList<Listener> listeners_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_HID_HOST_IMPL_H_

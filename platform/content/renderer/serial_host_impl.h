/*
 * Links a frame's serial module with the browser in two directions: calls go out through an
 * associated remote, and port reports come back through a receiver that the same object owns.
 */
#ifndef CONTENT_RENDERER_SERIAL_HOST_IMPL_H_
#define CONTENT_RENDERER_SERIAL_HOST_IMPL_H_

#include "base/observer_list.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/renderer/modules/serial/serial_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace content {

// The frame's serial service, connected on first use; the browser's port
// reports go to every listening script context.
class SerialHostImpl : public blink::SerialHost, public blink::mojom::SerialServiceClient {
 public:
  explicit SerialHostImpl(blink::AssociatedInterfaceProvider* interfaces);
  SerialHostImpl(const SerialHostImpl&) = delete;
  SerialHostImpl& operator=(const SerialHostImpl&) = delete;
  ~SerialHostImpl() override;

  // blink::SerialHost:
  blink::mojom::SerialService* service() override;
  void AddListener(Listener* listener) override;
  void RemoveListener(Listener* listener) override;

  // blink::mojom::SerialServiceClient:
  void OnPortConnectedStateChanged(blink::mojom::SerialPortInfoPtr port, bool connected) override;

 private:
  // Borrowed, not owned, so the provider has to stay alive for as long as the host may still need
  // to connect.
  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::SerialService> remote_;
  // As a member it closes its pipe when the host is destroyed, so no report can reach a dead
  // object.
  mojo::Receiver<blink::mojom::SerialServiceClient> client_receiver_{this};
  // Holds plain pointers; a listener must be removed before it is destroyed.
  base::ObserverList<Listener> listeners_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_SERIAL_HOST_IMPL_H_

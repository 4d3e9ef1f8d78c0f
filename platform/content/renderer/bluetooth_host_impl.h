/*
 * Declares a two-way bridge between script-side Bluetooth code and the browser: an associated
 * remote carries requests, a receiver takes the reports, and an observer list passes them on.
 */
#ifndef CONTENT_RENDERER_BLUETOOTH_HOST_IMPL_H_
#define CONTENT_RENDERER_BLUETOOTH_HOST_IMPL_H_

#include "base/observer_list.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/renderer/modules/bluetooth/bluetooth_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace content {

// The frame's Web Bluetooth service, connected on first use; the browser's
// reports go to every listening script context.
class BluetoothHostImpl : public blink::BluetoothHost,
                          public blink::mojom::WebBluetoothServiceClient {
 public:
  // Only stores the pointer; no interface is requested until service() is called.
  explicit BluetoothHostImpl(blink::AssociatedInterfaceProvider* interfaces);
  BluetoothHostImpl(const BluetoothHostImpl&) = delete;
  BluetoothHostImpl& operator=(const BluetoothHostImpl&) = delete;
  ~BluetoothHostImpl() override;

  // blink::BluetoothHost:
  blink::mojom::WebBluetoothService* service() override;
  // The first call also connects to the service and registers this object as its client.
  void AddListener(Listener* listener) override;
  void RemoveListener(Listener* listener) override;

  // blink::mojom::WebBluetoothServiceClient:
  void RemoteServerDisconnected(const std::string& device_id) override;
  void RemoteCharacteristicValueChanged(const std::string& characteristic_instance_id,
                                        const std::vector<uint8_t>& value) override;

 private:
  // Not owned; it must stay valid for as long as service() may still have to connect.
  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::WebBluetoothService> remote_;
  // Bound to `this`, so the object must keep its address.
  mojo::Receiver<blink::mojom::WebBluetoothServiceClient> client_receiver_{this};
  base::ObserverList<Listener> listeners_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_BLUETOOTH_HOST_IMPL_H_

#ifndef CONTENT_BROWSER_SERIAL_SERIAL_SERVICE_H_
#define CONTENT_BROWSER_SERIAL_SERIAL_SERVICE_H_

#include <memory>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/serial/serial.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/serial_delegate.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

class RenderFrameHost;

// A frame's Web Serial API in the browser. The embedder's serial delegate
// decides everything: which port the page gets, which ports it may see and
// open. A page names ports only by their tokens; a token it was not given
// opens nothing. Lives until its pipe closes.
class SerialService : public blink::mojom::SerialService, public SerialDelegate::Observer {
 public:
  static void Create(RenderFrameHost* frame,
                     mojo::PendingAssociatedReceiver<blink::mojom::SerialService> receiver);

  SerialService(const SerialService&) = delete;
  SerialService& operator=(const SerialService&) = delete;

  // What a page sees of a port.
  static blink::mojom::SerialPortInfoPtr ToBlinkPortInfo(const device::mojom::SerialPortInfo& port);

  // blink::mojom::SerialService:
  void SetClient(mojo::PendingRemote<blink::mojom::SerialServiceClient> client) override;
  void GetPorts(GetPortsCallback callback) override;
  void RequestPort(std::vector<blink::mojom::SerialPortFilterPtr> filters,
                   RequestPortCallback callback) override;
  void OpenPort(const base::UnguessableToken& token,
                device::mojom::SerialConnectionOptionsPtr options,
                mojo::PendingReceiver<device::mojom::SerialPort> port,
                OpenPortCallback callback) override;
  void ForgetPort(const base::UnguessableToken& token, ForgetPortCallback callback) override;

  // SerialDelegate::Observer:
  void OnPortAdded(const device::mojom::SerialPortInfo& port) override;
  void OnPortRemoved(const device::mojom::SerialPortInfo& port) override;
  void OnPortManagerConnectionError() override;
  void OnPermissionRevoked(const url::Origin& origin) override {}

 private:
  SerialService(RenderFrameHost* frame,
                mojo::PendingAssociatedReceiver<blink::mojom::SerialService> receiver);
  ~SerialService() override;

  // The frame and the delegate, or null when either is gone.
  RenderFrameHost* frame() const;
  SerialDelegate* delegate() const;
  void OnGotDevices(GetPortsCallback callback,
                    std::vector<device::mojom::SerialPortInfoPtr> devices);
  void ReportConnected(const device::mojom::SerialPortInfo& port, bool connected);

  GlobalRenderFrameHostId frame_id_;
  bool observing_ = false;
  std::unique_ptr<SerialChooser> chooser_;
  mojo::Remote<blink::mojom::SerialServiceClient> client_;
  mojo::AssociatedReceiver<blink::mojom::SerialService> receiver_{this};
  base::WeakPtrFactory<SerialService> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_SERIAL_SERIAL_SERVICE_H_

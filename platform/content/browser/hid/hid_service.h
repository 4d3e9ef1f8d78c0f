#ifndef CONTENT_BROWSER_HID_HID_SERVICE_H_
#define CONTENT_BROWSER_HID_HID_SERVICE_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/hid/hid.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/hid_delegate.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

class BrowserContext;
class RenderFrameHost;

// A frame's WebHID API in the browser. The embedder's HID delegate decides
// which devices the page gets, sees and opens. The page names devices by
// the guids it was given here; any other guid is a forgery and ends the
// renderer. Lives until its pipe closes.
class HidService : public blink::mojom::HidService, public HidDelegate::Observer {
 public:
  static void Create(RenderFrameHost* frame,
                     mojo::PendingAssociatedReceiver<blink::mojom::HidService> receiver);

  HidService(const HidService&) = delete;
  HidService& operator=(const HidService&) = delete;

  // What a page sees of a device: no node, physical path or serial number.
  static device::mojom::HidDeviceInfoPtr ForPage(const device::mojom::HidDeviceInfo& device);

  // blink::mojom::HidService:
  void RegisterClient(mojo::PendingRemote<blink::mojom::HidManagerClient> client) override;
  void GetDevices(GetDevicesCallback callback) override;
  void RequestDevice(std::vector<blink::mojom::HidDeviceFilterPtr> filters,
                     std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
                     RequestDeviceCallback callback) override;
  void Connect(const std::string& guid,
               mojo::PendingRemote<device::mojom::HidConnectionClient> client,
               ConnectCallback callback) override;
  void Forget(const std::string& guid, ForgetCallback callback) override;

  // HidDelegate::Observer:
  void OnDeviceAdded(const device::mojom::HidDeviceInfo& device) override;
  void OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) override;
  void OnDeviceChanged(const device::mojom::HidDeviceInfo& device) override;
  void OnHidManagerConnectionError() override;

 private:
  HidService(RenderFrameHost* frame,
             mojo::PendingAssociatedReceiver<blink::mojom::HidService> receiver);
  ~HidService() override;

  RenderFrameHost* frame() const;
  // The delegate and the frame's browser context, or null when gone.
  HidDelegate* delegate() const;
  BrowserContext* context() const;
  // Grants go by the top-level document's origin.
  url::Origin origin() const;
  bool Permitted(const device::mojom::HidDeviceInfo& device) const;
  // The records a page gets, remembered as given.
  std::vector<device::mojom::HidDeviceInfoPtr> Give(
      const std::vector<device::mojom::HidDeviceInfoPtr>& devices);

  class ConnectionProxy;
  void OnConnected(ConnectCallback callback,
                   mojo::PendingRemote<device::mojom::HidConnection> device);
  void DropConnection(ConnectionProxy* proxy);
  void KillRenderer(const std::string& reason);

  GlobalRenderFrameHostId frame_id_;
  // The page's open devices: its reports pass here on their way, so that
  // a forged one ends the renderer.
  std::vector<std::unique_ptr<ConnectionProxy>> connections_;
  BrowserContext* observed_context_ = nullptr;
  std::set<std::string> given_;
  mojo::Remote<blink::mojom::HidManagerClient> client_;
  mojo::AssociatedReceiver<blink::mojom::HidService> receiver_{this};
  base::WeakPtrFactory<HidService> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_HID_HID_SERVICE_H_

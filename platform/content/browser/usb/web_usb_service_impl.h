#ifndef CONTENT_BROWSER_USB_WEB_USB_SERVICE_IMPL_H_
#define CONTENT_BROWSER_USB_WEB_USB_SERVICE_IMPL_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/usb/web_usb_service.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/usb_delegate.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "url/origin.h"

namespace content {

class BrowserContext;
class RenderFrameHost;

// A frame's WebUSB API in the browser. The embedder's USB delegate decides
// which devices the page gets, sees and opens. The page names devices by
// the guids it was given here, and every call it makes on an open device
// passes a proxy that knows the device's state: a call the page's script
// would have refused (a guid it was not given, an interface it did not
// claim, an endpoint of none, an oversize transfer) is a forgery and ends
// the renderer. Lives until its pipe closes.
class WebUsbServiceImpl : public blink::mojom::WebUsbService, public UsbDelegate::Observer {
 public:
  static void Create(RenderFrameHost* frame,
                     mojo::PendingAssociatedReceiver<blink::mojom::WebUsbService> receiver);

  WebUsbServiceImpl(const WebUsbServiceImpl&) = delete;
  WebUsbServiceImpl& operator=(const WebUsbServiceImpl&) = delete;

  // What a page is told of a device.
  static device::mojom::UsbDeviceInfoPtr ForPage(const device::mojom::UsbDeviceInfo& device);

  // blink::mojom::WebUsbService:
  void GetDevices(GetDevicesCallback callback) override;
  void GetDevice(const std::string& guid,
                 mojo::PendingReceiver<device::mojom::UsbDevice> device) override;
  void GetPermission(blink::mojom::WebUsbRequestDeviceOptionsPtr options,
                     GetPermissionCallback callback) override;
  void ForgetDevice(const std::string& guid, ForgetDeviceCallback callback) override;
  void SetClient(mojo::PendingRemote<blink::mojom::WebUsbServiceClient> client) override;

  // UsbDelegate::Observer:
  void OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) override;
  void OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) override;
  void OnDeviceManagerConnectionError() override;

  void KillRenderer(const std::string& reason);

 private:
  class DeviceProxy;

  WebUsbServiceImpl(RenderFrameHost* frame,
                    mojo::PendingAssociatedReceiver<blink::mojom::WebUsbService> receiver);
  ~WebUsbServiceImpl() override;

  RenderFrameHost* frame() const;
  UsbDelegate* delegate() const;
  BrowserContext* context() const;
  // Grants go by the top-level document's origin.
  url::Origin origin() const;
  bool Permitted(const device::mojom::UsbDeviceInfo& device) const;
  void DropProxy(DeviceProxy* proxy);

  GlobalRenderFrameHostId frame_id_;
  std::vector<std::unique_ptr<DeviceProxy>> proxies_;
  BrowserContext* observed_context_ = nullptr;
  std::set<std::string> given_;
  mojo::Remote<blink::mojom::WebUsbServiceClient> client_;
  mojo::AssociatedReceiver<blink::mojom::WebUsbService> receiver_{this};
  base::WeakPtrFactory<WebUsbServiceImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_USB_WEB_USB_SERVICE_IMPL_H_

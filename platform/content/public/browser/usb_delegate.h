#ifndef CONTENT_PUBLIC_BROWSER_USB_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_USB_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/observer_list_types.h"
#include "blink/public/mojom/usb/web_usb_service.mojom.h"
#include "services/device/public/mojom/usb.mojom.h"
#include "url/origin.h"

namespace content {

class BrowserContext;
class RenderFrameHost;

// A chooser the engine may cancel by destroying it.
class UsbChooser {
 public:
  virtual ~UsbChooser() = default;
};

// What the embedder decides for pages' USB devices: whether a page may use
// USB, which device a request gets, which origins may use which devices.
// UI thread.
class UsbDelegate {
 public:
  // The chosen device, or null.
  using DeviceChosenCallback = base::OnceCallback<void(device::mojom::UsbDeviceInfoPtr)>;
  using GetDevicesCallback =
      base::OnceCallback<void(std::vector<device::mojom::UsbDeviceInfoPtr>)>;

  class Observer : public base::CheckedObserver {
   public:
    virtual void OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) = 0;
    virtual void OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) = 0;
    virtual void OnDeviceManagerConnectionError() = 0;
  };

  virtual ~UsbDelegate() = default;

  // Replaces `classes` (the interface classes pages may not claim).
  virtual void AdjustProtectedInterfaceClasses(BrowserContext* context, const url::Origin& origin,
                                               RenderFrameHost* frame,
                                               std::vector<uint8_t>& classes) = 0;
  // Every outcome reaches `callback`; the returned chooser may be null.
  virtual std::unique_ptr<UsbChooser> RunChooser(RenderFrameHost* frame,
                                                 blink::mojom::WebUsbRequestDeviceOptionsPtr options,
                                                 DeviceChosenCallback callback) = 0;
  // `main_frame` is the main document frame of the page.
  virtual bool PageMayUseUsb(RenderFrameHost* main_frame) = 0;
  virtual bool CanRequestDevicePermission(BrowserContext* context, const url::Origin& origin) = 0;
  virtual void RevokeDevicePermissionWebInitiated(BrowserContext* context,
                                                  const url::Origin& origin,
                                                  const device::mojom::UsbDeviceInfo& device) = 0;
  virtual const device::mojom::UsbDeviceInfo* GetDeviceInfo(BrowserContext* context,
                                                            const std::string& guid) = 0;
  virtual bool HasDevicePermission(BrowserContext* context, const url::Origin& origin,
                                   const device::mojom::UsbDeviceInfo& device) = 0;
  virtual void GetDevices(BrowserContext* context, GetDevicesCallback callback) = 0;
  virtual void GetDevice(BrowserContext* context, const std::string& guid,
                         const std::vector<uint8_t>& blocked_interface_classes,
                         mojo::PendingReceiver<device::mojom::UsbDevice> device) = 0;
  virtual void AddObserver(BrowserContext* context, Observer* observer) = 0;
  virtual void RemoveObserver(BrowserContext* context, Observer* observer) = 0;
  virtual bool IsServiceWorkerAllowedForOrigin(const url::Origin& origin) = 0;
  virtual void IncrementConnectionCount(BrowserContext* context, const url::Origin& origin) {}
  virtual void DecrementConnectionCount(BrowserContext* context, const url::Origin& origin) {}
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_USB_DELEGATE_H_

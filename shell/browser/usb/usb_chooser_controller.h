#ifndef SHELL_BROWSER_USB_USB_CHOOSER_CONTROLLER_H_
#define SHELL_BROWSER_USB_USB_CHOOSER_CONTROLLER_H_

#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/usb_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/usb/usb_chooser_context.h"
#include "url/origin.h"
#include "v8.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

class KestruneUsbDelegate;

// One WebUSB device request of a page: the devices its filters admit go to
// the application in the session's "select-usb-device" event with a
// callback; devices that come and go meanwhile are announced; the chosen
// device is granted to the page's top-level origin.
class UsbChooserController final : public UsbChooserContext::DeviceObserver,
                                   public content::WebContentsObserver {
 public:
  UsbChooserController(content::RenderFrameHost* frame,
                       blink::mojom::WebUsbRequestDeviceOptionsPtr options,
                       content::UsbDelegate::DeviceChosenCallback callback,
                       content::WebContents* web_contents,
                       base::WeakPtr<KestruneUsbDelegate> delegate);
  UsbChooserController(const UsbChooserController&) = delete;
  UsbChooserController& operator=(const UsbChooserController&) = delete;
  ~UsbChooserController() override;

  // The web's filter rule for one filter.
  static bool FilterMatches(const blink::mojom::WebUsbDeviceFilter& filter,
                            const device::mojom::UsbDeviceInfo& device);
  // Whether a request with these options shows `device`.
  static bool DisplayDevice(const blink::mojom::WebUsbRequestDeviceOptions& options,
                            const device::mojom::UsbDeviceInfo& device);

  // UsbChooserContext::DeviceObserver:
  void OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) override;
  void OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) override;
  void OnDeviceManagerConnectionError() override {}
  void OnBrowserContextShutdown() override;

  // content::WebContentsObserver:
  void RenderFrameDeleted(content::RenderFrameHost* frame) override;

 private:
  void OnGotDevices(std::vector<device::mojom::UsbDeviceInfoPtr> devices);
  v8::Local<v8::Value> MakeChoiceCallback(v8::Isolate* isolate);
  void OnDeviceChosen(gin_helper::Arguments* args, std::string device_id);
  void RunCallback(device::mojom::UsbDeviceInfoPtr device);
  void EmitDeviceEvent(const char* name, const device::mojom::UsbDeviceInfo& device);
  void StopObserving();

  blink::mojom::WebUsbRequestDeviceOptionsPtr options_;
  content::UsbDelegate::DeviceChosenCallback callback_;
  url::Origin origin_;
  base::WeakPtr<UsbChooserContext> chooser_context_;
  bool observing_ = false;
  base::WeakPtr<KestruneUsbDelegate> delegate_;
  content::GlobalRenderFrameHostId frame_id_;
  base::WeakPtrFactory<UsbChooserController> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_USB_USB_CHOOSER_CONTROLLER_H_

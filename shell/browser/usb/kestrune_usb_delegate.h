/*
 * Declares the delegate together with the relay it keeps for a browser context. One delegate
 * serves several browser contexts, which is why nearly every call names its context. Both maps own
 * their values but are keyed by raw pointers, so an entry has to go before its frame or context
 * does: DeleteControllerForFrame() removes the one, OnBrowserContextShutdown() the other.
 */
#ifndef SHELL_BROWSER_USB_KESTRUNE_USB_DELEGATE_H_
#define SHELL_BROWSER_USB_KESTRUNE_USB_DELEGATE_H_

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "content/public/browser/usb_delegate.h"
#include "shell/browser/usb/usb_chooser_context.h"

namespace kestrune {

class UsbChooserController;

// The engine's WebUSB delegate: one chooser controller per frame, the
// grants of each browser context's USB chooser context, and that
// context's device changes relayed to the engine's observers of it.
class KestruneUsbDelegate : public content::UsbDelegate {
 public:
  KestruneUsbDelegate();
  KestruneUsbDelegate(const KestruneUsbDelegate&) = delete;
  KestruneUsbDelegate& operator=(const KestruneUsbDelegate&) = delete;
  // Defined in the .cc file, where UsbChooserController is a complete type. The unique_ptrs in
  // controllers_ need that to delete their objects, so an inline default here would not compile.
  ~KestruneUsbDelegate() override;

  // content::UsbDelegate:
  void AdjustProtectedInterfaceClasses(content::BrowserContext* context, const url::Origin& origin,
                                       content::RenderFrameHost* frame,
                                       std::vector<uint8_t>& classes) override;
  // Returns null on every path; the outcome is delivered through the callback, with null for no
  // device.
  std::unique_ptr<content::UsbChooser> RunChooser(
      content::RenderFrameHost* frame, blink::mojom::WebUsbRequestDeviceOptionsPtr options,
      DeviceChosenCallback callback) override;
  bool PageMayUseUsb(content::RenderFrameHost* main_frame) override;
  bool CanRequestDevicePermission(content::BrowserContext* context,
                                  const url::Origin& origin) override;
  void RevokeDevicePermissionWebInitiated(content::BrowserContext* context,
                                          const url::Origin& origin,
                                          const device::mojom::UsbDeviceInfo& device) override;
  // The pointer is borrowed from the chooser context and may be null; use it at once and do not
  // store it.
  const device::mojom::UsbDeviceInfo* GetDeviceInfo(content::BrowserContext* context,
                                                    const std::string& guid) override;
  bool HasDevicePermission(content::BrowserContext* context, const url::Origin& origin,
                           const device::mojom::UsbDeviceInfo& device) override;
  void GetDevices(content::BrowserContext* context, GetDevicesCallback callback) override;
  void GetDevice(content::BrowserContext* context, const std::string& guid,
                 const std::vector<uint8_t>& blocked_interface_classes,
                 mojo::PendingReceiver<device::mojom::UsbDevice> device) override;
  void AddObserver(content::BrowserContext* context, Observer* observer) override;
  void RemoveObserver(content::BrowserContext* context, Observer* observer) override;
  bool IsServiceWorkerAllowedForOrigin(const url::Origin& origin) override;

  void DeleteControllerForFrame(content::RenderFrameHost* frame);

 private:
  // Registers once with the chooser context, however many engine observers there are, and repeats
  // each notice to them.
  class ContextObservation : public UsbChooserContext::DeviceObserver {
   public:
    ContextObservation(KestruneUsbDelegate* parent, content::BrowserContext* context);
    ContextObservation(const ContextObservation&) = delete;
    ContextObservation& operator=(const ContextObservation&) = delete;
    ~ContextObservation() override;

    void OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) override;
    void OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) override;
    void OnDeviceManagerConnectionError() override;
    // Ends this object's life by erasing it from the parent's map.
    void OnBrowserContextShutdown() override;

    base::ObserverList<content::UsbDelegate::Observer>& observers() { return observers_; }

   private:
    // The parent owns this object through observations_ and so outlives it.
    KestruneUsbDelegate* parent_;
    // Also the key of this object's entry in the parent's map, needed to erase it.
    content::BrowserContext* browser_context_;
    // Weak because the chooser context belongs to the browser context and can be destroyed before
    // this object.
    base::WeakPtr<UsbChooserContext> chooser_context_;
    base::ObserverList<content::UsbDelegate::Observer> observers_;
  };

  ContextObservation* ObservationFor(content::BrowserContext* context);

  std::map<content::BrowserContext*, std::unique_ptr<ContextObservation>> observations_;
  // Holds at most one request per frame, since a new one replaces the old.
  std::unordered_map<content::RenderFrameHost*, std::unique_ptr<UsbChooserController>>
      controllers_;
  // Declared last so that it is destroyed first, before the maps above.
  base::WeakPtrFactory<KestruneUsbDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_USB_KESTRUNE_USB_DELEGATE_H_

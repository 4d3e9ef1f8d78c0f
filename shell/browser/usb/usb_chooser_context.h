#ifndef SHELL_BROWSER_USB_USB_CHOOSER_CONTEXT_H_
#define SHELL_BROWSER_USB_USB_CHOOSER_CONTEXT_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "base/supports_user_data.h"
#include "base/values.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/mojom/usb.mojom.h"
#include "url/origin.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// The WebUSB state of one browser context: the exposable devices connected
// now and the grants of devices to origins. Devices with a serial number
// are granted through the permission manager; the others here, by guid,
// until they disconnect, the grant is revoked or the manager connection
// goes.
class UsbChooserContext : public base::SupportsUserData::Data,
                          public device::mojom::UsbDeviceManagerClient {
 public:
  class DeviceObserver : public base::CheckedObserver {
   public:
    virtual void OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) {}
    virtual void OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) {}
    virtual void OnDeviceManagerConnectionError() {}
    // The context is going: stop observing it before returning.
    virtual void OnBrowserContextShutdown() {}
  };

  using GetDevicesCallback =
      base::OnceCallback<void(std::vector<device::mojom::UsbDeviceInfoPtr>)>;

  explicit UsbChooserContext(content::BrowserContext* context);
  UsbChooserContext(const UsbChooserContext&) = delete;
  UsbChooserContext& operator=(const UsbChooserContext&) = delete;
  ~UsbChooserContext() override;

  // A device is exposable when some configuration has an interface that
  // is not mass storage in any of its alternate settings (or has none).
  static bool IsExposableDevice(const device::mojom::UsbDeviceInfo& device);
  // The record that is stored, handed to the device-permission handler
  // and carried by the events.
  static base::Value::Dict DeviceInfoToValue(const device::mojom::UsbDeviceInfo& device);

  // Never answers synchronously.
  void GetDevices(GetDevicesCallback callback);
  // Passes the request to the device manager (connecting it when needed).
  void GetDevice(const std::string& guid, const std::vector<uint8_t>& blocked_interface_classes,
                 mojo::PendingReceiver<device::mojom::UsbDevice> device);
  const device::mojom::UsbDeviceInfo* GetDeviceInfo(const std::string& guid) const;
  bool HasDevicePermission(const url::Origin& origin,
                           const device::mojom::UsbDeviceInfo& device) const;
  void GrantDevicePermission(const url::Origin& origin, const device::mojom::UsbDeviceInfo& device);
  void RevokeDevicePermission(const url::Origin& origin, const base::Value::Dict& device);

  void AddObserver(DeviceObserver* observer);
  void RemoveObserver(DeviceObserver* observer);
  base::WeakPtr<UsbChooserContext> AsWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // device::mojom::UsbDeviceManagerClient:
  void OnDeviceAdded(device::mojom::UsbDeviceInfoPtr device) override;
  void OnDeviceRemoved(device::mojom::UsbDeviceInfoPtr device) override;

 private:
  void Connect();
  void OnConnectionError();
  void OnGotDevices(std::vector<device::mojom::UsbDeviceInfoPtr> devices);
  std::vector<device::mojom::UsbDeviceInfoPtr> Copies() const;

  bool initialized_ = false;
  std::vector<GetDevicesCallback> pending_list_requests_;
  std::map<url::Origin, std::set<std::string>> ephemeral_grants_;
  std::map<std::string, device::mojom::UsbDeviceInfoPtr> devices_;
  mojo::Remote<device::mojom::UsbDeviceManager> device_manager_;
  mojo::Receiver<device::mojom::UsbDeviceManagerClient> client_receiver_{this};
  base::ObserverList<DeviceObserver> device_observers_;
  content::BrowserContext* browser_context_;
  base::WeakPtrFactory<UsbChooserContext> weak_factory_{this};
};

// The USB chooser context of a browser context, made on first use and
// destroyed with the browser context.
class UsbChooserContextFactory {
 public:
  static UsbChooserContext* GetForBrowserContext(content::BrowserContext* context);
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_USB_USB_CHOOSER_CONTEXT_H_

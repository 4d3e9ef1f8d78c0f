#ifndef SHELL_BROWSER_HID_HID_CHOOSER_CONTEXT_H_
#define SHELL_BROWSER_HID_HID_CHOOSER_CONTEXT_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "base/supports_user_data.h"
#include "base/values.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/mojom/hid.mojom.h"
#include "url/origin.h"
#include "v8.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// The HID state of one browser context: the interfaces connected now and
// the grants of devices to origins. Devices that can be recognised again
// (with a serial number and a product name) are granted through the
// permission manager; the others here, by guid, until they disconnect,
// the grant is revoked or the manager connection goes.
class HidChooserContext : public base::SupportsUserData::Data,
                          public device::mojom::HidManagerClient {
 public:
  class DeviceObserver : public base::CheckedObserver {
   public:
    virtual void OnDeviceAdded(const device::mojom::HidDeviceInfo& device) {}
    virtual void OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) {}
    virtual void OnDeviceChanged(const device::mojom::HidDeviceInfo& device) {}
    virtual void OnHidManagerConnectionError() {}
    // The context is going: stop observing it before returning.
    virtual void OnHidChooserContextShutdown() {}
  };

  explicit HidChooserContext(content::BrowserContext* context);
  HidChooserContext(const HidChooserContext&) = delete;
  HidChooserContext& operator=(const HidChooserContext&) = delete;
  ~HidChooserContext() override;

  static bool IsStorable(const device::mojom::HidDeviceInfo& device);
  // The record that is stored and shown to the application.
  static base::Value::Dict DeviceInfoToValue(const device::mojom::HidDeviceInfo& device);
  // The record events carry: the value plus the "deviceId" the
  // application chooses by.
  static v8::Local<v8::Value> DeviceInfoToJS(v8::Isolate* isolate,
                                             const device::mojom::HidDeviceInfo& device);
  static std::u16string GetDeviceName(const device::mojom::HidDeviceInfo& device);
  // The physical device id, or the guid when there is none.
  static std::string PhysicalKeyOf(const device::mojom::HidDeviceInfo& device);
  // Whether "disable-hid-blocklist" is on the command line.
  static bool BlocklistDisabled();

  void GrantDevicePermission(const url::Origin& origin, const device::mojom::HidDeviceInfo& device);
  bool HasDevicePermission(const url::Origin& origin,
                           const device::mojom::HidDeviceInfo& device) const;
  void RevokeDevicePermission(const url::Origin& origin,
                              const device::mojom::HidDeviceInfo& device);
  bool IsFidoAllowedForOrigin(const url::Origin& origin) const;
  const device::mojom::HidDeviceInfo* GetDeviceInfo(const std::string& guid) const;
  device::mojom::HidManager* GetHidManager();

  void AddDeviceObserver(DeviceObserver* observer);
  void RemoveDeviceObserver(DeviceObserver* observer);
  base::WeakPtr<HidChooserContext> AsWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // device::mojom::HidManagerClient:
  void DeviceAdded(device::mojom::HidDeviceInfoPtr device) override;
  void DeviceRemoved(device::mojom::HidDeviceInfoPtr device) override;
  void DeviceChanged(device::mojom::HidDeviceInfoPtr device) override;

 private:
  void Connect();
  void OnConnectionError();
  void OnGotDevices(std::vector<device::mojom::HidDeviceInfoPtr> devices);

  content::BrowserContext* browser_context_;
  std::map<url::Origin, std::set<std::string>> ephemeral_grants_;
  std::map<std::string, device::mojom::HidDeviceInfoPtr> devices_;
  mojo::Remote<device::mojom::HidManager> hid_manager_;
  mojo::Receiver<device::mojom::HidManagerClient> client_receiver_{this};
  base::ObserverList<DeviceObserver> device_observers_;
  base::WeakPtrFactory<HidChooserContext> weak_factory_{this};
};

// The HID chooser context of a browser context, made on first use and
// destroyed with the browser context.
class HidChooserContextFactory {
 public:
  static HidChooserContext* GetForBrowserContext(content::BrowserContext* context);
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_HID_HID_CHOOSER_CONTEXT_H_

/*
 * Splits pages' HID access between the engine, which calls HidDelegate, and the embedder, which
 * implements it. RunChooser() takes the request's filters and hands the chosen devices to a
 * one-shot callback, while the permission methods answer directly by return value. Device changes
 * and revoked permissions travel the other way, through Observer, registered per browser context.
 */
#ifndef CONTENT_PUBLIC_BROWSER_HID_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_HID_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/observer_list_types.h"
#include "blink/public/mojom/hid/hid.mojom.h"
#include "services/device/public/mojom/hid.mojom.h"
#include "url/origin.h"

namespace content {

class BrowserContext;
class RenderFrameHost;

// A chooser the engine may cancel by destroying it.
class HidChooser {
 public:
  // Virtual because owners hold a std::unique_ptr<HidChooser>: destroying it must reach the
  // derived destructor, the only hook here for cancelling.
  virtual ~HidChooser() = default;
};

// What the embedder decides for pages' HID devices: which device a request
// gets, and which origins may use which devices. UI thread.
class HidDelegate {
 public:
  using DevicesChosenCallback =
      base::OnceCallback<void(std::vector<device::mojom::HidDeviceInfoPtr>)>;

  class Observer : public base::CheckedObserver {
   public:
    virtual void OnDeviceAdded(const device::mojom::HidDeviceInfo& device) = 0;
    virtual void OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) = 0;
    virtual void OnDeviceChanged(const device::mojom::HidDeviceInfo& device) = 0;
    virtual void OnHidManagerConnectionError() = 0;
    // Has an empty default body, unlike the four notifications above, so an observer that ignores
    // revocations need not override it.
    virtual void OnPermissionRevoked(const url::Origin& origin) {}
  };

  virtual ~HidDelegate() = default;

  // Every outcome reaches `callback`; the returned chooser may be null.
  virtual std::unique_ptr<HidChooser> RunChooser(
      RenderFrameHost* frame,
      std::vector<blink::mojom::HidDeviceFilterPtr> filters,
      std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
      DevicesChosenCallback callback) = 0;
  virtual bool CanRequestDevicePermission(BrowserContext* context, const url::Origin& origin) = 0;
  // Answers for one device, whereas CanRequestDevicePermission() is given none, so true there does
  // not imply true here.
  virtual bool HasDevicePermission(BrowserContext* context,
                                   const url::Origin& origin,
                                   const device::mojom::HidDeviceInfo& device) = 0;
  virtual void RevokeDevicePermission(BrowserContext* context,
                                      const url::Origin& origin,
                                      const device::mojom::HidDeviceInfo& device) = 0;
  virtual device::mojom::HidManager* GetHidManager(BrowserContext* context) = 0;
  virtual void AddObserver(BrowserContext* context, Observer* observer) = 0;
  // Needs the context again, so an observer must remember which one it was added for.
  virtual void RemoveObserver(BrowserContext* context, Observer* observer) = 0;
  virtual bool IsFidoAllowedForOrigin(BrowserContext* context, const url::Origin& origin) = 0;
  virtual bool IsServiceWorkerAllowedForOrigin(const url::Origin& origin) = 0;
  // Returns a pointer, not a reference, so callers must allow for null.
  virtual const device::mojom::HidDeviceInfo* GetDeviceInfo(BrowserContext* context,
                                                            const std::string& guid) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_HID_DELEGATE_H_

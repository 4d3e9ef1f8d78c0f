/*
 * Declares the object that links the engine's HID interface to per-context and per-frame state.
 * Calls that name a browser context are served from that context's chooser context, while requests
 * are served by a controller stored under the requesting frame. The nested observation class sits
 * between one chooser context and many engine observers, so the delegate registers once per
 * browser context however many observers there are. The delegate owns both kinds of object, and
 * they refer back to it without owning it.
 */
#ifndef SHELL_BROWSER_HID_KESTRUNE_HID_DELEGATE_H_
#define SHELL_BROWSER_HID_KESTRUNE_HID_DELEGATE_H_

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "content/public/browser/hid_delegate.h"
#include "shell/browser/hid/hid_chooser_context.h"

namespace kestrune {

// A forward declaration is enough because the map below holds only unique_ptrs; the constructor
// and destructor are defined in the .cc file, where the type is complete.
class HidChooserController;

// The engine's WebHID delegate: one chooser controller per frame, the
// grants of each browser context's HID chooser context, and that
// context's device changes relayed to the engine's observers of it.
class KestruneHidDelegate : public content::HidDelegate {
 public:
  KestruneHidDelegate();
  // Not copyable: each observation holds a raw pointer back to the delegate that owns it.
  KestruneHidDelegate(const KestruneHidDelegate&) = delete;
  KestruneHidDelegate& operator=(const KestruneHidDelegate&) = delete;
  ~KestruneHidDelegate() override;

  // content::HidDelegate:
  std::unique_ptr<content::HidChooser> RunChooser(
      content::RenderFrameHost* frame,
      std::vector<blink::mojom::HidDeviceFilterPtr> filters,
      std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
      DevicesChosenCallback callback) override;
  bool CanRequestDevicePermission(content::BrowserContext* context,
                                  const url::Origin& origin) override;
  bool HasDevicePermission(content::BrowserContext* context,
                           const url::Origin& origin,
                           const device::mojom::HidDeviceInfo& device) override;
  void RevokeDevicePermission(content::BrowserContext* context,
                              const url::Origin& origin,
                              const device::mojom::HidDeviceInfo& device) override;
  device::mojom::HidManager* GetHidManager(content::BrowserContext* context) override;
  void AddObserver(content::BrowserContext* context, Observer* observer) override;
  void RemoveObserver(content::BrowserContext* context, Observer* observer) override;
  bool IsFidoAllowedForOrigin(content::BrowserContext* context,
                              const url::Origin& origin) override;
  bool IsServiceWorkerAllowedForOrigin(const url::Origin& origin) override;
  const device::mojom::HidDeviceInfo* GetDeviceInfo(content::BrowserContext* context,
                                                    const std::string& guid) override;

  // Ends the frame's request by destroying its controller; does nothing when the frame has none.
  void DeleteControllerForFrame(content::RenderFrameHost* frame);

 private:
  class ContextObservation : public HidChooserContext::DeviceObserver {
   public:
    ContextObservation(KestruneHidDelegate* parent, content::BrowserContext* context);
    ContextObservation(const ContextObservation&) = delete;
    ContextObservation& operator=(const ContextObservation&) = delete;
    ~ContextObservation() override;

    void OnDeviceAdded(const device::mojom::HidDeviceInfo& device) override;
    void OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) override;
    void OnDeviceChanged(const device::mojom::HidDeviceInfo& device) override;
    void OnHidManagerConnectionError() override;
    void OnHidChooserContextShutdown() override;

    // Gives the delegate direct access for adding and removing; the relaying methods above iterate
    // the same list.
    base::ObserverList<content::HidDelegate::Observer>& observers() { return observers_; }

   private:
    // Stays valid because the delegate owns this object through observations_.
    KestruneHidDelegate* parent_;
    // The key of this object's own entry in observations_, needed to erase it at shutdown.
    content::BrowserContext* browser_context_;
    // Weak because the chooser context may be gone before this object is destroyed.
    base::WeakPtr<HidChooserContext> chooser_context_;
    // Holds plain pointers, so an observer has to be removed before it is destroyed.
    base::ObserverList<content::HidDelegate::Observer> observers_;
  };

  // Finds or creates, and never returns null. The pointer is good until the context's chooser
  // context shuts down, so look it up again instead of storing it.
  ContextObservation* ObservationFor(content::BrowserContext* context);

  // Controllers go first on destruction so that they answer their requests
  // while the observations still exist.
  std::map<content::BrowserContext*, std::unique_ptr<ContextObservation>> observations_;
  // One entry per frame at most: a new request from the same frame replaces the earlier one.
  std::unordered_map<content::RenderFrameHost*, std::unique_ptr<HidChooserController>>
      controllers_;
  // Declared last so that it is destroyed before the maps.
  base::WeakPtrFactory<KestruneHidDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_HID_KESTRUNE_HID_DELEGATE_H_

/*
 * Answers the engine's WebHID questions from the browser context's HID chooser context, and keeps
 * two maps of its own: observations by browser context and chooser controllers by frame. Device
 * events travel from the chooser context to a ContextObservation, which passes them on to the
 * engine's observers of that context. A page's request enters through RunChooser, which makes sure
 * the observation exists and then hands the request to a controller. Controllers get only a weak
 * pointer to the delegate, and destruction cuts that link before it empties the maps.
 */
#include "shell/browser/hid/kestrune_hid_delegate.h"

#include <utility>

#include "base/logging.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/hid/hid_chooser_controller.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"

namespace kestrune {

// Without a chooser context the observation still exists and can hold observers, but no device
// event reaches it.
KestruneHidDelegate::ContextObservation::ContextObservation(KestruneHidDelegate* parent,
                                                            content::BrowserContext* context)
    : parent_(parent), browser_context_(context) {
  if (HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context)) {
    chooser_context_ = chooser->AsWeakPtr();
    chooser->AddDeviceObserver(this);
  }
}

KestruneHidDelegate::ContextObservation::~ContextObservation() {
  // Null when the chooser context died first or its shutdown was already handled, so the removal
  // is done at most once.
  if (chooser_context_) chooser_context_->RemoveDeviceObserver(this);
}

void KestruneHidDelegate::ContextObservation::OnDeviceAdded(
    const device::mojom::HidDeviceInfo& device) {
  for (auto& observer : observers_) observer.OnDeviceAdded(device);
}

void KestruneHidDelegate::ContextObservation::OnDeviceRemoved(
    const device::mojom::HidDeviceInfo& device) {
  // An observer may remove itself from inside this call; base::ObserverList tolerates removal
  // while it is being iterated.
  for (auto& observer : observers_) observer.OnDeviceRemoved(device);
}

void KestruneHidDelegate::ContextObservation::OnDeviceChanged(
    const device::mojom::HidDeviceInfo& device) {
  for (auto& observer : observers_) observer.OnDeviceChanged(device);
}

void KestruneHidDelegate::ContextObservation::OnHidManagerConnectionError() {
  for (auto& observer : observers_) observer.OnHidManagerConnectionError();
}

void KestruneHidDelegate::ContextObservation::OnHidChooserContextShutdown() {
  // Unregistering and clearing the pointer here leaves the destructor, which the erase below runs,
  // with nothing to undo.
  if (chooser_context_) chooser_context_->RemoveDeviceObserver(this);
  chooser_context_.reset();
  // Destroys this object: nothing may touch it afterwards.
  parent_->observations_.erase(browser_context_);
}

KestruneHidDelegate::KestruneHidDelegate() = default;

KestruneHidDelegate::~KestruneHidDelegate() {
  // Weak pointers go first: a controller that runs code while it is destroyed then finds no
  // delegate and cannot erase from the map being cleared.
  weak_factory_.InvalidateWeakPtrs();
  controllers_.clear();
  observations_.clear();
}

KestruneHidDelegate::ContextObservation* KestruneHidDelegate::ObservationFor(
    content::BrowserContext* context) {
  // The lookup inserts an empty slot for a new context, filled at once; later calls return the
  // same observation until the context's shutdown erases it.
  auto& slot = observations_[context];
  if (!slot) slot = std::make_unique<ContextObservation>(this, context);
  return slot.get();
}

// Returns null on both paths: the controller stays in controllers_ instead of going to the caller,
// and the result arrives only through the callback.
std::unique_ptr<content::HidChooser> KestruneHidDelegate::RunChooser(
    content::RenderFrameHost* frame,
    std::vector<blink::mojom::HidDeviceFilterPtr> filters,
    std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
    DevicesChosenCallback callback) {
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame);
  if (!contents || !contents->GetBrowserContext()) {
    // The request is answered even when there is no page to ask for; an empty list means no
    // device.
    std::move(callback).Run({});
    return nullptr;
  }
  ObservationFor(contents->GetBrowserContext());
  // The frame's earlier request, still pending, ends with no device.
  controllers_.erase(frame);
  // The filters and the callback are moved into the controller, so they must not be used here
  // afterwards.
  controllers_[frame] = std::make_unique<HidChooserController>(
      frame, std::move(filters), std::move(exclusion_filters), std::move(callback), contents,
      weak_factory_.GetWeakPtr());
  return nullptr;
}

bool KestruneHidDelegate::CanRequestDevicePermission(content::BrowserContext* context,
                                                     const url::Origin& origin) {
  if (!context) return false;
  base::Value::Dict details;
  details.Set("securityOrigin", origin.GetURL().spec());
  return static_cast<KestruneBrowserContext*>(context)
      ->GetPermissionManager()
      ->CheckPermissionWithDetails(
          static_cast<blink::PermissionType>(KestrunePermissionType::HID), nullptr,
          origin.GetURL(), std::move(details));
}

bool KestruneHidDelegate::HasDevicePermission(content::BrowserContext* context,
                                              const url::Origin& origin,
                                              const device::mojom::HidDeviceInfo& device) {
  HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context);
  // No chooser context means no grant.
  return chooser && chooser->HasDevicePermission(origin, device);
}

void KestruneHidDelegate::RevokeDevicePermission(content::BrowserContext* context,
                                                 const url::Origin& origin,
                                                 const device::mojom::HidDeviceInfo& device) {
  if (HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context))
    chooser->RevokeDevicePermission(origin, device);
}

device::mojom::HidManager* KestruneHidDelegate::GetHidManager(content::BrowserContext* context) {
  HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context);
  return chooser ? chooser->GetHidManager() : nullptr;
}

void KestruneHidDelegate::AddObserver(content::BrowserContext* context, Observer* observer) {
  if (!context) return;
  ContextObservation* observation = ObservationFor(context);
  // The list holds an observer once, so a repeated add is logged and dropped and the observer
  // still hears each event a single time.
  if (observation->observers().HasObserver(observer)) {
    LOG(ERROR) << "HID observer added twice";
    return;
  }
  observation->observers().AddObserver(observer);
}

void KestruneHidDelegate::RemoveObserver(content::BrowserContext* context, Observer* observer) {
  if (!context) return;
  // The lookup creates a missing observation, so its result needs no null check.
  ObservationFor(context)->observers().RemoveObserver(observer);
}

bool KestruneHidDelegate::IsFidoAllowedForOrigin(content::BrowserContext* context,
                                                 const url::Origin& origin) {
  HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context);
  return chooser && chooser->IsFidoAllowedForOrigin(origin);
}

bool KestruneHidDelegate::IsServiceWorkerAllowedForOrigin(const url::Origin& origin) {
  // An opaque origin has an empty scheme and therefore gets false.
  return origin.scheme() == "chrome-extension";
}

const device::mojom::HidDeviceInfo* KestruneHidDelegate::GetDeviceInfo(
    content::BrowserContext* context,
    const std::string& guid) {
  HidChooserContext* chooser = HidChooserContextFactory::GetForBrowserContext(context);
  return chooser ? chooser->GetDeviceInfo(guid) : nullptr;
}

void KestruneHidDelegate::DeleteControllerForFrame(content::RenderFrameHost* frame) {
  // Erasing destroys the controller, so a controller that calls this for its own frame must not
  // touch its members afterwards. A frame without a request is left as it is.
  controllers_.erase(frame);
}

}  // namespace kestrune

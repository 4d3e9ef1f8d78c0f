/*
 * Answers the engine's WebUSB questions by passing them to the browser context's UsbChooserContext
 * or permission manager. It keeps two things itself: the chooser controller of a frame and the
 * ContextObservation of a browser context. A device request runs from RunChooser into a new
 * controller, which answers through the callback and lives until DeleteControllerForFrame or the
 * frame's next request. Device changes run from the chooser context through the observation to the
 * engine's observers. An observation is made on first need and goes when its chooser context shuts
 * down or the delegate is destroyed.
 */
#include "shell/browser/usb/kestrune_usb_delegate.h"

#include <utility>

#include "base/feature_list.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/usb/usb_chooser_controller.h"

namespace kestrune {

namespace {

constexpr uint8_t kSmartCardClass = 0x0B;

BASE_FEATURE(kEnableWebUsbOnExtensionServiceWorker, "EnableWebUsbOnExtensionServiceWorker",
             base::FEATURE_DISABLED_BY_DEFAULT);

// Extensions of the platform's smart-card support, which may use such
// devices without a grant.
bool IsSmartCardExtension(const url::Origin& origin) {
  // The host of a chrome-extension origin is the extension's id. The scheme is compared as well,
  // so an https origin with the same host does not match.
  return !origin.opaque() && origin.scheme() == "chrome-extension" &&
         (origin.host() == "khpfeaanjngmcnplbdlpegiifgpfgdco" ||
          origin.host() == "mockcojkppdndnhgonljagclgpkjbkek");
}

// One matching alternate setting in any configuration is enough: an interface with the classes
// 0xFF and 0x0B counts, one with 0xFF alone does not. Null entries are skipped.
bool HasSmartCardInterface(const device::mojom::UsbDeviceInfo& device) {
  for (const auto& configuration : device.configurations) {
    if (!configuration) continue;
    for (const auto& interface : configuration->interfaces) {
      if (!interface) continue;
      for (const auto& alternate : interface->alternates) {
        if (alternate && alternate->class_code == kSmartCardClass) return true;
      }
    }
  }
  return false;
}

// The cast relies on every browser context passed in being a KestruneBrowserContext. The result
// can be null and has to be checked.
KestrunePermissionManager* PermissionsOf(content::BrowserContext* context) {
  return context ? static_cast<KestruneBrowserContext*>(context)->GetPermissionManager()
                 : nullptr;
}

}  // namespace

// Registering also makes the chooser context connect to the device manager, so an observation is
// enough to start the flow of device changes. Where there is no chooser context the object still
// collects observers but has nothing to relay.
KestruneUsbDelegate::ContextObservation::ContextObservation(KestruneUsbDelegate* parent,
                                                            content::BrowserContext* context)
    : parent_(parent), browser_context_(context) {
  if (UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context)) {
    chooser_context_ = chooser->AsWeakPtr();
    chooser->AddObserver(this);
  }
}

// The pointer is null when the chooser context is gone or OnBrowserContextShutdown() has already
// unregistered this object, so it is not removed twice.
KestruneUsbDelegate::ContextObservation::~ContextObservation() {
  if (chooser_context_) chooser_context_->RemoveObserver(this);
}

void KestruneUsbDelegate::ContextObservation::OnDeviceAdded(
    const device::mojom::UsbDeviceInfo& device) {
  for (auto& observer : observers_) observer.OnDeviceAdded(device);
}

void KestruneUsbDelegate::ContextObservation::OnDeviceRemoved(
    const device::mojom::UsbDeviceInfo& device) {
  for (auto& observer : observers_) observer.OnDeviceRemoved(device);
}

void KestruneUsbDelegate::ContextObservation::OnDeviceManagerConnectionError() {
  for (auto& observer : observers_) observer.OnDeviceManagerConnectionError();
}

// Called from the chooser context's destructor while it walks its observers. Its weak pointers are
// still valid at that point, and base::ObserverList allows removal during the walk. Clearing
// chooser_context_ keeps the destructor, which the erase below triggers, from unregistering again.
void KestruneUsbDelegate::ContextObservation::OnBrowserContextShutdown() {
  if (chooser_context_) chooser_context_->RemoveObserver(this);
  chooser_context_.reset();
  // Destroys this object: nothing may touch it afterwards.
  parent_->observations_.erase(browser_context_);
}

KestruneUsbDelegate::KestruneUsbDelegate() = default;

KestruneUsbDelegate::~KestruneUsbDelegate() {
  // Controllers were handed weak pointers to this delegate. Invalidating those first means that
  // nothing a controller does while it is destroyed can reach the maps being cleared.
  weak_factory_.InvalidateWeakPtrs();
  controllers_.clear();
  observations_.clear();
}

KestruneUsbDelegate::ContextObservation* KestruneUsbDelegate::ObservationFor(
    content::BrowserContext* context) {
  // operator[] leaves an empty slot for a context not seen before, and the next line fills it. The
  // map owns the result, so the pointer is good only until the context shuts down. Callers rule
  // out a null context first.
  auto& slot = observations_[context];
  if (!slot) slot = std::make_unique<ContextObservation>(this, context);
  return slot.get();
}

void KestruneUsbDelegate::AdjustProtectedInterfaceClasses(content::BrowserContext* context,
                                                          const url::Origin& origin,
                                                          content::RenderFrameHost* frame,
                                                          std::vector<uint8_t>& classes) {
  // The manager's answer replaces the whole list. Without a manager the list stays as the engine
  // passed it; origin and frame play no part.
  if (KestrunePermissionManager* permissions = PermissionsOf(context))
    classes = permissions->CheckProtectedUSBClasses(classes);
}

std::unique_ptr<content::UsbChooser> KestruneUsbDelegate::RunChooser(
    content::RenderFrameHost* frame, blink::mojom::WebUsbRequestDeviceOptionsPtr options,
    DeviceChosenCallback callback) {
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame);
  // The callback has to run on this path too, or the page's request would stay open; null means
  // that no device was chosen.
  if (!contents || !contents->GetBrowserContext()) {
    std::move(callback).Run(nullptr);
    return nullptr;
  }
  // The frame's earlier request, still pending, ends with no device.
  controllers_.erase(frame);
  // The erase above comes first so that the old controller is gone before the new one is built.
  // Assigning over the old entry would build the new one while the old request was still pending.
  controllers_[frame] = std::make_unique<UsbChooserController>(
      frame, std::move(options), std::move(callback), contents, weak_factory_.GetWeakPtr());
  // There is no chooser object for the engine to own: the controller stays in controllers_ and the
  // result travels through the callback.
  return nullptr;
}

bool KestruneUsbDelegate::PageMayUseUsb(content::RenderFrameHost* main_frame) {
  if (!main_frame) return false;
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(main_frame);
  // Guests of <webview> elements have no devices.
  if (!contents || contents->GetOuterWebContents()) return false;
  // Every frame of a browser context here lives in its default storage
  // partition.
  return true;
}

bool KestruneUsbDelegate::CanRequestDevicePermission(content::BrowserContext* context,
                                                     const url::Origin& origin) {
  KestrunePermissionManager* permissions = PermissionsOf(context);
  if (!permissions) return false;
  base::Value::Dict details;
  details.Set("securityOrigin", origin.GetURL().spec());
  // No frame is passed, so the decision rests on the origin, given both as the URL and as
  // securityOrigin in the details. The cast is needed because USB is a value of the shell's own
  // permission enum, while the check takes blink's.
  return permissions->CheckPermissionWithDetails(
      static_cast<blink::PermissionType>(KestrunePermissionType::USB), nullptr, origin.GetURL(),
      std::move(details));
}

void KestruneUsbDelegate::RevokeDevicePermissionWebInitiated(
    content::BrowserContext* context, const url::Origin& origin,
    const device::mojom::UsbDeviceInfo& device) {
  if (UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context))
    chooser->RevokeDevicePermission(origin, UsbChooserContext::DeviceInfoToValue(device));
}

const device::mojom::UsbDeviceInfo* KestruneUsbDelegate::GetDeviceInfo(
    content::BrowserContext* context, const std::string& guid) {
  // The result points into the chooser context's own list and dies when the device is removed or
  // the connection is lost, so it must not be kept. A guid is also unknown until the first
  // enumeration has been answered.
  UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context);
  return chooser ? chooser->GetDeviceInfo(guid) : nullptr;
}

bool KestruneUsbDelegate::HasDevicePermission(content::BrowserContext* context,
                                              const url::Origin& origin,
                                              const device::mojom::UsbDeviceInfo& device) {
  // Tested before the grants, so it holds even when no grant exists. Both halves are required:
  // such an extension needs a grant for other devices like any other origin.
  if (IsSmartCardExtension(origin) && HasSmartCardInterface(device)) return true;
  UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context);
  return chooser && chooser->HasDevicePermission(origin, device);
}

void KestruneUsbDelegate::GetDevices(content::BrowserContext* context,
                                     GetDevicesCallback callback) {
  UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context);
  // Here the callback runs before this method returns, whereas the chooser context answers later.
  // Callers have to cope with both.
  if (!chooser) return std::move(callback).Run({});
  chooser->GetDevices(std::move(callback));
}

void KestruneUsbDelegate::GetDevice(content::BrowserContext* context, const std::string& guid,
                                    const std::vector<uint8_t>& blocked_interface_classes,
                                    mojo::PendingReceiver<device::mojom::UsbDevice> device) {
  // Without a chooser context the receiver is destroyed here, which closes the pipe, and the other
  // end sees a disconnect.
  if (UsbChooserContext* chooser = UsbChooserContextFactory::GetForBrowserContext(context))
    chooser->GetDevice(guid, blocked_interface_classes, std::move(device));
}

void KestruneUsbDelegate::AddObserver(content::BrowserContext* context, Observer* observer) {
  if (!context) return;
  ContextObservation* observation = ObservationFor(context);
  // base::ObserverList does not accept the same observer twice, so a repeated call is filtered out
  // here.
  if (!observation->observers().HasObserver(observer)) observation->observers().AddObserver(observer);
}

void KestruneUsbDelegate::RemoveObserver(content::BrowserContext* context, Observer* observer) {
  if (!context) return;
  ObservationFor(context)->observers().RemoveObserver(observer);
}

bool KestruneUsbDelegate::IsServiceWorkerAllowedForOrigin(const url::Origin& origin) {
  // The feature is off by default, so until it is enabled no origin passes, extensions included.
  return base::FeatureList::IsEnabled(kEnableWebUsbOnExtensionServiceWorker) &&
         origin.scheme() == "chrome-extension";
}

void KestruneUsbDelegate::DeleteControllerForFrame(content::RenderFrameHost* frame) {
  // Does nothing for a frame without a controller. The controller is destroyed at once, so if the
  // call comes from it, it must not touch its members afterwards.
  controllers_.erase(frame);
}

}  // namespace kestrune

/*
 * Answers the engine's Web Bluetooth questions. RunBluetoothChooser() makes a chooser tied to the
 * page's script object. ShowDevicePairPrompt() describes a pairing question in a dictionary and
 * passes it to the permission manager of the page's browser context; the reply comes back through
 * OnDevicePairPromptResponse(), which turns it into the engine's result. The other overrides give
 * fixed answers: access is allowed, and ids and lists are empty. The one piece of state is the
 * weak pointer factory, which covers replies that outlast the delegate.
 */
#include "shell/browser/bluetooth/kestrune_bluetooth_delegate.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/lib/bluetooth_chooser.h"

namespace kestrune {

KestruneBluetoothDelegate::KestruneBluetoothDelegate() = default;

KestruneBluetoothDelegate::~KestruneBluetoothDelegate() = default;

// static
base::Value::Dict KestruneBluetoothDelegate::PairingDetails(
    const std::u16string& device_identifier,
    PairingKind kind,
    const std::optional<std::u16string>& pin) {
  // For example, kConfirmPinMatch with the pin "0420" gives the device's deviceId, pairingKind
  // "confirmPin" and pin "0420"; the pin stays a string, so its leading zero survives.
  base::Value::Dict details;
  details.Set("deviceId", base::UTF16ToUTF8(device_identifier));
  switch (kind) {
    case PairingKind::kConfirmOnly:
      details.Set("pairingKind", "confirm");
      break;
    case PairingKind::kConfirmPinMatch:
      details.Set("pairingKind", "confirmPin");
      break;
    case PairingKind::kProvidePin:
      details.Set("pairingKind", "providePin");
      break;
    default:
      // The key is set for a kind not listed above too, so the application can count on finding
      // pairingKind.
      details.Set("pairingKind", "unknown");
      break;
  }
  // Without a pin the key is absent rather than empty.
  if (pin)
    details.Set("pin", base::UTF16ToUTF8(*pin));
  return details;
}

// static
content::BluetoothDelegate::PairPromptResult KestruneBluetoothDelegate::ResultOf(
    const base::Value::Dict& response) {
  PairPromptResult result;
  // FindBool() finds nothing when the key is missing or holds another type, so a reply of {} or
  // {confirmed: "yes"} counts as cancelled: only a real true pairs.
  const std::optional<bool> confirmed = response.FindBool("confirmed");
  result.result_code = confirmed.value_or(false) ? PairPromptStatus::kSuccess
                                                 : PairPromptStatus::kCancelled;
  // Read whatever the outcome, so a cancelled result can carry a pin as well. A pin that is not a
  // string, such as the number 1234, is ignored.
  if (const std::string* pin = response.FindString("pin")) {
    // Trimming is done on UTF-16 so that Unicode spaces at the ends go too: " 1234 " becomes
    // "1234", while spaces inside stay.
    const std::u16string wide = base::UTF8ToUTF16(*pin);
    result.pin = base::UTF16ToUTF8(base::TrimWhitespace(wide, base::TRIM_ALL));
  }
  return result;
}

// The caller owns the chooser, which gets the engine's handler to report its events to.
std::unique_ptr<content::BluetoothChooser> KestruneBluetoothDelegate::RunBluetoothChooser(
    content::RenderFrameHost* frame,
    const content::BluetoothChooser::EventHandler& event_handler) {
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame);
  // Without the JavaScript object the chooser decides by itself.
  api::WebContents* api_contents = contents ? api::WebContents::From(contents) : nullptr;
  return std::make_unique<BluetoothChooser>(api_contents, event_handler);
}

std::unique_ptr<content::BluetoothScanningPrompt>
KestruneBluetoothDelegate::ShowBluetoothScanningPrompt(
    content::RenderFrameHost* frame,
    const content::BluetoothChooser::EventHandler& event_handler) {
  // There is no prompt for scanning, and `event_handler` is never run.
  return nullptr;
}

void KestruneBluetoothDelegate::ShowDevicePairPrompt(content::RenderFrameHost* frame,
                                                     const std::u16string& device_identifier,
                                                     PairPromptCallback callback,
                                                     PairingKind pairing_kind,
                                                     const std::optional<std::u16string>& pin) {
  // The frame may be null here, so it is checked before the lookup and is known to be good by the
  // time its id is read below.
  content::WebContents* contents = frame ? content::WebContents::FromRenderFrameHost(frame)
                                         : nullptr;
  if (!contents || !contents->GetBrowserContext())
    return;  // Dropped: the callback goes unrun.
  auto* context = static_cast<KestruneBrowserContext*>(contents->GetBrowserContext());
  base::Value::Dict details = PairingDetails(device_identifier, pairing_kind, pin);
  // The session turns these into the details' "frame".
  const content::GlobalRenderFrameHostId id = frame->GetGlobalId();
  // The frame travels as two numbers, not as a pointer, because it may be gone by the time the
  // details are read. PairingDetails() leaves them out, so they have to be added before the call
  // below.
  details.Set(kFrameProcessIdKey, id.child_id);
  details.Set(kFrameRoutingIdKey, id.frame_routing_id);
  // The engine's callback moves into the bound reply. If the delegate is destroyed before the
  // reply comes, the weak pointer cancels the call and the engine's callback is dropped unrun.
  context->GetPermissionManager()->CheckBluetoothDevicePair(
      details, base::BindOnce(&KestruneBluetoothDelegate::OnDevicePairPromptResponse,
                              weak_factory_.GetWeakPtr(), std::move(callback)));
}

void KestruneBluetoothDelegate::OnDevicePairPromptResponse(PairPromptCallback callback,
                                                           base::Value::Dict response) {
  // A OnceCallback runs at most once, and the move uses it up.
  std::move(callback).Run(ResultOf(response));
}

std::string KestruneBluetoothDelegate::GetWebBluetoothDeviceId(content::RenderFrameHost* frame,
                                                               const std::string& device_address) {
  // No table of ids and addresses is kept, so this and the reverse lookup below give an empty
  // string for every device.
  return std::string();
}

std::string KestruneBluetoothDelegate::GetDeviceAddress(content::RenderFrameHost* frame,
                                                        const std::string& device_id) {
  return std::string();
}

std::string KestruneBluetoothDelegate::AddScannedDevice(content::RenderFrameHost* frame,
                                                        const std::string& device_address) {
  // The device is not remembered, so there is no id to return.
  return std::string();
}

std::string KestruneBluetoothDelegate::GrantServiceAccessPermission(
    content::RenderFrameHost* frame,
    const std::string& device_address,
    const blink::mojom::WebBluetoothRequestDeviceOptions& options) {
  // Nothing is stored and `options` is not read; the empty string is the whole answer.
  return std::string();
}

bool KestruneBluetoothDelegate::HasDevicePermission(content::RenderFrameHost* frame,
                                                    const std::string& device_id) {
  // The same answer for every frame and device, as in the three access checks below.
  return true;
}

// With no grants stored here, there is nothing to take back.
void KestruneBluetoothDelegate::RevokeDevicePermissionWebInitiated(
    content::RenderFrameHost* frame,
    const std::string& device_id) {}

bool KestruneBluetoothDelegate::MayUseBluetooth(content::RenderFrameHost* frame) {
  return true;
}

bool KestruneBluetoothDelegate::IsAllowedToAccessService(content::RenderFrameHost* frame,
                                                         const std::string& device_id,
                                                         const std::string& service_uuid) {
  return true;
}

bool KestruneBluetoothDelegate::IsAllowedToAccessAtLeastOneService(
    content::RenderFrameHost* frame,
    const std::string& device_id) {
  return true;
}

std::vector<blink::mojom::WebBluetoothDevicePtr> KestruneBluetoothDelegate::GetPermittedDevices(
    content::RenderFrameHost* frame) {
  // Empty because no grants are recorded, not because access is refused.
  return {};
}

// Observers are not kept, so none is ever called and removal has nothing to undo.
void KestruneBluetoothDelegate::AddFramePermissionObserver(FramePermissionObserver* observer) {}

void KestruneBluetoothDelegate::RemoveFramePermissionObserver(
    FramePermissionObserver* observer) {}

}  // namespace kestrune

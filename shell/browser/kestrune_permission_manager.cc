/*
 * Answers the engine's permission questions through handlers the application may set. With no
 * handler, requests and checks are granted, device checks use the browser context's record,
 * Bluetooth pairing is not confirmed and protected USB classes come back as given. Requests are
 * asynchronous: RequestPermissionsWithDetails files an entry in pending_, and OnPermissionResponse
 * fills its slots until the last answer runs the callback. Checks are synchronous and meet in
 * CheckPermissionWithDetails. Clearing the request handler settles what is still pending.
 */
#include "shell/browser/kestrune_permission_manager.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {

namespace {

using Status = blink::mojom::PermissionStatus;

struct ProtectedClass {
  uint8_t code;
  const char* name;
};

constexpr ProtectedClass kProtectedClasses[] = {
    {0x01, "audio"},        {0x03, "hid"},       {0x08, "mass-storage"},
    {0x0B, "smart-card"},   {0x0E, "video"},     {0x10, "audio-video"},
    {0xE0, "wireless"},
};

const char* DeviceTypeName(blink::PermissionType permission) {
  // The cast lets the switch use the framework's own enum; a permission other than its three
  // device kinds is reported as "unknown".
  switch (static_cast<KestrunePermissionType>(permission)) {
    case KestrunePermissionType::SERIAL:
      return "serial";
    case KestrunePermissionType::HID:
      return "hid";
    case KestrunePermissionType::USB:
      return "usb";
    default:
      return "unknown";
  }
}

// Without a frame, requestingUrl is left out and isMainFrame is false, so a handler can't take
// such a question for one from a main frame.
void AddFrameDetails(content::RenderFrameHost* frame,
                     base::Value::Dict& details) {
  if (frame) details.Set("requestingUrl", frame->GetLastCommittedURL().spec());
  details.Set("isMainFrame", frame && !frame->GetParent());
}

// Climbs to the topmost parent and gives its origin. The frame must not be null, as it is
// dereferenced at once.
GURL EmbeddingOf(content::RenderFrameHost* frame) {
  content::RenderFrameHost* top = frame;
  while (top->GetParent()) top = top->GetParent();
  return top->GetLastCommittedOrigin().GetURL();
}

}  // namespace

KestrunePermissionManager::KestrunePermissionManager(
    content::BrowserContext* context)
    : context_(context) {}

KestrunePermissionManager::~KestrunePermissionManager() = default;

void KestrunePermissionManager::SetPermissionRequestHandler(
    const RequestHandler& handler) {
  if (handler.is_null() && !pending_.empty()) {
    // What the pages asked for is answered with what the handler said so
    // far; requests of pages that are gone are dropped.
    std::map<int, PendingRequest> pending = std::move(pending_);
    // The map is emptied before any callback runs, so a callback that starts a new request doesn't
    // disturb the loop below, and a late answer from the old handler no longer finds its id.
    pending_.clear();
    for (auto& [id, request] : pending) {
      content::RenderFrameHost* frame =
          content::RenderFrameHost::FromID(request.frame);
      content::WebContents* contents =
          content::WebContents::FromRenderFrameHost(frame);
      if (!contents || contents->IsBeingDestroyed()) continue;
      // Slots start as DENIED, so a request for two permissions of which only the first was
      // granted is answered GRANTED, DENIED.
      std::move(request.callback).Run(request.results);
    }
  }
  request_handler_ = handler;
}

void KestrunePermissionManager::SetPermissionCheckHandler(
    const CheckHandler& handler) {
  check_handler_ = handler;
}

void KestrunePermissionManager::SetDevicePermissionHandler(
    const DeviceCheckHandler& handler) {
  device_handler_ = handler;
}

void KestrunePermissionManager::SetProtectedUSBHandler(
    const ProtectedUSBHandler& handler) {
  protected_usb_handler_ = handler;
}

void KestrunePermissionManager::SetBluetoothPairingHandler(
    const BluetoothPairingHandler& handler) {
  bluetooth_pairing_handler_ = handler;
}

void KestrunePermissionManager::RequestPermissionWithDetails(
    blink::PermissionType permission,
    content::RenderFrameHost* frame,
    const GURL& requesting_origin,
    bool user_gesture,
    base::Value::Dict details,
    StatusCallback callback) {
  RequestPermissionsWithDetails(
      frame, {permission}, std::move(details),
      base::BindOnce(
          [](StatusCallback callback, const std::vector<Status>& statuses) {
            std::move(callback).Run(statuses.empty() ? Status::DENIED
                                                     : statuses[0]);
          },
          std::move(callback)));
}

void KestrunePermissionManager::RequestPermissionsWithDetails(
    content::RenderFrameHost* frame,
    const std::vector<blink::PermissionType>& permissions,
    base::Value::Dict details,
    StatusesCallback callback) {
  if (permissions.empty()) {
    std::move(callback).Run({});
    return;
  }
  if (request_handler_.is_null()) {
    std::move(callback).Run(
        std::vector<Status>(permissions.size(), Status::GRANTED));
    return;
  }
  // A question without a frame has no page to ask about.
  if (!frame) {
    std::move(callback).Run(
        std::vector<Status>(permissions.size(), Status::DENIED));
    return;
  }
  const int id = next_request_id_++;
  // Stored before the handler runs, since the handler may answer at once and OnPermissionResponse
  // must then find the entry. The last field counts the answers still to come.
  pending_.emplace(id, PendingRequest{frame->GetGlobalId(), std::move(callback),
                                      permissions,
                                      std::vector<Status>(permissions.size(),
                                                          Status::DENIED),
                                      permissions.size()});
  AddFrameDetails(frame, details);
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(frame);
  // The handler may clear itself or answer at once: keep a copy.
  RequestHandler handler = request_handler_;
  for (size_t i = 0; i < permissions.size(); ++i) {
    // Each answer is bound to the request's id and its own position, so answers may come in any
    // order. The weak pointer turns an answer that comes after the manager is gone into nothing.
    handler.Run(contents, permissions[i],
                base::BindOnce(&KestrunePermissionManager::OnPermissionResponse,
                               weak_factory_.GetWeakPtr(), id, i),
                details);
  }
}

void KestrunePermissionManager::OnPermissionResponse(int request_id,
                                                     size_t index,
                                                     Status status) {
  auto it = pending_.find(request_id);
  // The entry is gone if clearing the handler has already settled the request; such an answer is
  // ignored.
  if (it == pending_.end()) return;
  PendingRequest& request = it->second;
  if (index >= request.results.size()) return;
  request.results[index] = status;
  // For two permissions the count goes 2, 1, 0: the first answer returns here and the second goes
  // on to run the callback.
  if (--request.remaining > 0) return;
  StatusesCallback callback = std::move(request.callback);
  std::vector<Status> results = std::move(request.results);
  // Erased before the callback runs, as that may call back into this manager. Callback and results
  // are moved out first because erasing destroys the request they belong to.
  pending_.erase(it);
  std::move(callback).Run(results);
}

bool KestrunePermissionManager::CheckPermissionWithDetails(
    blink::PermissionType permission,
    content::RenderFrameHost* frame,
    const GURL& requesting_origin,
    base::Value::Dict details) const {
  if (check_handler_.is_null()) return true;
  AddFrameDetails(frame, details);
  // A mediaType the caller supplied is kept; it is filled in only for audio or video capture that
  // came without one.
  if (!details.Find("mediaType")) {
    if (permission == blink::PermissionType::AUDIO_CAPTURE)
      details.Set("mediaType", "audio");
    else if (permission == blink::PermissionType::VIDEO_CAPTURE)
      details.Set("mediaType", "video");
  }
  return check_handler_.Run(content::WebContents::FromRenderFrameHost(frame),
                            permission, requesting_origin, details);
}

// A device handler replaces the context's record completely: it is asked each time, and grants
// stored in the context are not consulted.
bool KestrunePermissionManager::CheckDevicePermission(
    blink::PermissionType permission,
    const url::Origin& origin,
    const base::Value::Dict& device) const {
  if (device_handler_.is_null()) {
    return static_cast<KestruneBrowserContext*>(context_)
        ->CheckDevicePermission(origin, device, permission);
  }
  base::Value::Dict details;
  details.Set("deviceType", DeviceTypeName(permission));
  details.Set("origin", origin.Serialize());
  details.Set("device", device.Clone());
  return device_handler_.Run(details);
}

void KestrunePermissionManager::GrantDevicePermission(
    blink::PermissionType permission,
    const url::Origin& origin,
    const base::Value::Dict& device) {
  // With a handler the application keeps its own record.
  if (!device_handler_.is_null()) return;
  static_cast<KestruneBrowserContext*>(context_)->GrantDevicePermission(
      origin, device, permission);
}

// Unlike granting, this reaches the context's record whether or not a handler is set.
void KestrunePermissionManager::RevokeDevicePermission(
    blink::PermissionType permission,
    const url::Origin& origin,
    const base::Value::Dict& device) {
  static_cast<KestruneBrowserContext*>(context_)->RevokeDevicePermission(
      origin, device, permission);
}

void KestrunePermissionManager::CheckBluetoothDevicePair(
    const base::Value::Dict& details,
    PairCallback callback) const {
  if (bluetooth_pairing_handler_.is_null()) {
    // With nobody to confirm, the pairing is refused at once, so the caller isn't left waiting for
    // an answer.
    base::Value::Dict response;
    response.Set("confirmed", false);
    std::move(callback).Run(std::move(response));
    return;
  }
  bluetooth_pairing_handler_.Run(details, std::move(callback));
}

// The handler works with names, and its return value is the result. Codes missing from the table
// are left out of its list, so {0x03, 0xFF} reaches it as just "hid".
std::vector<uint8_t> KestrunePermissionManager::CheckProtectedUSBClasses(
    const std::vector<uint8_t>& classes) const {
  if (protected_usb_handler_.is_null()) return classes;
  base::Value::List names;
  for (uint8_t code : classes) {
    for (const ProtectedClass& known : kProtectedClasses) {
      if (known.code == code) names.Append(known.name);
    }
  }
  base::Value::Dict details;
  details.Set("protectedClasses", std::move(names));
  return protected_usb_handler_.Run(details);
}

void KestrunePermissionManager::RequestPermissions(
    const std::vector<blink::PermissionType>& permissions,
    content::RenderFrameHost* render_frame_host,
    const GURL& requesting_origin,
    bool user_gesture,
    StatusesCallback callback) {
  RequestPermissionsWithDetails(render_frame_host, permissions,
                                base::Value::Dict(), std::move(callback));
}

Status KestrunePermissionManager::GetPermissionStatus(
    blink::PermissionType permission,
    const GURL& requesting_origin,
    const GURL& embedding_origin) {
  // No frame is known here, so the check handler gets no page and has to go by the two origins.
  // The answer is granted or denied; this method never reports that the user should be asked.
  base::Value::Dict details;
  details.Set("embeddingOrigin", embedding_origin.spec());
  return CheckPermissionWithDetails(permission, nullptr, requesting_origin,
                                    std::move(details))
             ? Status::GRANTED
             : Status::DENIED;
}

Status KestrunePermissionManager::GetPermissionStatusForCurrentDocument(
    blink::PermissionType permission,
    content::RenderFrameHost* render_frame_host) {
  base::Value::Dict details;
  details.Set("embeddingOrigin", EmbeddingOf(render_frame_host).spec());
  return CheckPermissionWithDetails(
             permission, render_frame_host,
             render_frame_host->GetLastCommittedOrigin().GetURL(),
             std::move(details))
             ? Status::GRANTED
             : Status::DENIED;
}

// Turns names back into codes: {"hid", "video"} gives {0x03, 0x0E}. Unknown names add nothing, and
// a repeated name repeats its code.
std::vector<uint8_t> KestrunePermissionManager::ProtectedClassCodes(
    const std::vector<std::string>& names) {
  std::vector<uint8_t> codes;
  for (const std::string& name : names) {
    for (const ProtectedClass& known : kProtectedClasses) {
      if (name == known.name) codes.push_back(known.code);
    }
  }
  return codes;
}

}  // namespace kestrune

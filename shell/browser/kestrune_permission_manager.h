/*
 * Declares the switchboard between the engine's permission questions and an application's
 * handlers. Requests may wait: each is held in pending_ under a number until its permissions have
 * their answers, and then its one callback runs. Checks return their result at once through
 * handlers that answer with a bool. Device questions go by an origin and a dictionary of ids,
 * either to the device handler or to the stored grants that the grant and revoke calls change.
 */
#ifndef SHELL_BROWSER_KESTRUNE_PERMISSION_MANAGER_H_
#define SHELL_BROWSER_KESTRUNE_PERMISSION_MANAGER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/permission_controller_delegate.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
class BrowserContext;
class WebContents;
}

namespace kestrune {

// The framework's own permission types, numbered after the engine's.
enum class KestrunePermissionType {
  // Starting past NUM keeps these values clear of the engine's own, so they can be cast to
  // blink::PermissionType and share its parameters. SERIAL is NUM + 4 and HID is NUM + 5. The
  // values move whenever the engine's list grows, so they suit comparison within one build, not
  // storage.
  POINTER_LOCK = static_cast<int>(blink::PermissionType::NUM) + 1,
  FULLSCREEN,
  OPEN_EXTERNAL,
  SERIAL,
  HID,
  USB,
  KEYBOARD_LOCK,
};

// Answers the permission questions of one browser context's pages by asking
// the application's handlers (session.setPermissionRequestHandler and the
// others). Without a handler requests are granted, checks pass and device
// checks answer from the context's granted devices. UI thread only.
class KestrunePermissionManager : public content::PermissionControllerDelegate {
 public:
  using Status = blink::mojom::PermissionStatus;
  using StatusCallback = base::OnceCallback<void(Status)>;
  using RequestHandler =
      base::RepeatingCallback<void(content::WebContents*,
                                   blink::PermissionType,
                                   StatusCallback,
                                   const base::Value::Dict&)>;
  using CheckHandler =
      base::RepeatingCallback<bool(content::WebContents*,
                                   blink::PermissionType,
                                   const GURL&,
                                   const base::Value::Dict&)>;
  // {"deviceType", "origin", "device"}.
  using DeviceCheckHandler =
      base::RepeatingCallback<bool(const base::Value::Dict&)>;
  // {"protectedClasses": names}; answers class codes.
  using ProtectedUSBHandler =
      base::RepeatingCallback<std::vector<uint8_t>(const base::Value::Dict&)>;
  using PairCallback = base::OnceCallback<void(base::Value::Dict)>;
  using BluetoothPairingHandler =
      base::RepeatingCallback<void(const base::Value::Dict&, PairCallback)>;

  // The context's device store (for device checks without a handler).
  explicit KestrunePermissionManager(content::BrowserContext* context);
  KestrunePermissionManager(const KestrunePermissionManager&) = delete;
  KestrunePermissionManager& operator=(const KestrunePermissionManager&) =
      delete;
  // Pending requests are dropped unanswered.
  ~KestrunePermissionManager() override;

  // Clearing the request handler first answers the pending requests with
  // what they have (unanswered permissions denied).
  void SetPermissionRequestHandler(const RequestHandler& handler);
  void SetPermissionCheckHandler(const CheckHandler& handler);
  // While set, this handler alone decides device checks, even against a stored grant. An empty
  // callback brings the stored grants back into use.
  void SetDevicePermissionHandler(const DeviceCheckHandler& handler);
  void SetProtectedUSBHandler(const ProtectedUSBHandler& handler);
  void SetBluetoothPairingHandler(const BluetoothPairingHandler& handler);

  void RequestPermissionWithDetails(blink::PermissionType permission,
                                    content::RenderFrameHost* frame,
                                    const GURL& requesting_origin,
                                    bool user_gesture,
                                    base::Value::Dict details,
                                    StatusCallback callback);
  // The statuses come back in the order of `permissions`. Without a request handler the callback
  // runs before this call returns, so a caller must have its state ready beforehand.
  void RequestPermissionsWithDetails(
      content::RenderFrameHost* frame,
      const std::vector<blink::PermissionType>& permissions,
      base::Value::Dict details,
      StatusesCallback callback);
  // `frame` may be null; a check handler then gets no web contents.
  bool CheckPermissionWithDetails(blink::PermissionType permission,
                                  content::RenderFrameHost* frame,
                                  const GURL& requesting_origin,
                                  base::Value::Dict details) const;

  // `device` names its ids by type: serial ports use "vendor_id" and "product_id", the others
  // "vendorId" and "productId".
  bool CheckDevicePermission(blink::PermissionType permission,
                             const url::Origin& origin,
                             const base::Value::Dict& device) const;
  // Stores nothing while a device handler is set.
  void GrantDevicePermission(blink::PermissionType permission,
                             const url::Origin& origin,
                             const base::Value::Dict& device);
  // Takes effect on the stored grants even while a device handler is set.
  void RevokeDevicePermission(blink::PermissionType permission,
                              const url::Origin& origin,
                              const base::Value::Dict& device);
  // Without a handler the callback gets "confirmed" as false, so pairing is not among the things
  // allowed by default.
  void CheckBluetoothDevicePair(const base::Value::Dict& details,
                                PairCallback callback) const;
  // Without a handler `classes` comes back unchanged. With one, the answer is the handler's list,
  // so a class it leaves out loses its protection.
  std::vector<uint8_t> CheckProtectedUSBClasses(
      const std::vector<uint8_t>& classes) const;

  // Counts requests, not permissions: one request for three permissions with two answered is still
  // 1.
  size_t pending_requests() const { return pending_.size(); }

  // The class codes of the names an application's protected-classes
  // handler answers with ("hid" -> 0x03); unknown names are dropped.
  static std::vector<uint8_t> ProtectedClassCodes(
      const std::vector<std::string>& names);

  // content::PermissionControllerDelegate:
  void RequestPermissions(const std::vector<blink::PermissionType>& permissions,
                          content::RenderFrameHost* render_frame_host,
                          const GURL& requesting_origin,
                          bool user_gesture,
                          StatusesCallback callback) override;
  Status GetPermissionStatus(blink::PermissionType permission,
                             const GURL& requesting_origin,
                             const GURL& embedding_origin) override;
  Status GetPermissionStatusForCurrentDocument(
      blink::PermissionType permission,
      content::RenderFrameHost* render_frame_host) override;

 private:
  struct PendingRequest {
    // An id instead of a pointer, because the frame can be deleted while the application is still
    // deciding.
    content::GlobalRenderFrameHostId frame;
    StatusesCallback callback;
    std::vector<blink::PermissionType> permissions;
    std::vector<Status> results;
    size_t remaining;
  };

  // Takes a request number and a position instead of pointers, since an answer can arrive after
  // its request was settled and removed from the map.
  void OnPermissionResponse(int request_id, size_t index, Status status);

  content::BrowserContext* const context_;
  RequestHandler request_handler_;
  CheckHandler check_handler_;
  DeviceCheckHandler device_handler_;
  ProtectedUSBHandler protected_usb_handler_;
  BluetoothPairingHandler bluetooth_pairing_handler_;
  std::map<int, PendingRequest> pending_;
  int next_request_id_ = 1;
  // Declared last so that it is destroyed first, which cuts off weak pointers before the other
  // members go.
  base::WeakPtrFactory<KestrunePermissionManager> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_PERMISSION_MANAGER_H_

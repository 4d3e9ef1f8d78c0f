/*
 * Declares the calls by which the engine has the embedder show Bluetooth prompts and decide on
 * device permissions. All operations are pure virtual, so an embedder has to answer each of them.
 * Prompts answer later through callbacks, while permission questions are answered at once by the
 * return value. Device ids tie the methods together: a device address goes in, an id comes out,
 * and the permission checks take that id.
 */
#ifndef CONTENT_PUBLIC_BROWSER_BLUETOOTH_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_BLUETOOTH_DELEGATE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "blink/public/mojom/bluetooth/web_bluetooth.mojom.h"
#include "content/public/browser/bluetooth_chooser.h"
#include "services/device/bluetooth/bluez_manager.h"

namespace content {

class RenderFrameHost;

// The embedder's side of Web Bluetooth: it shows the chooser, asks the
// user about pairing and may keep permissions of its own. A device id
// the delegate does not give (empty) leaves the engine to keep its own
// per-page grants. UI thread.
class BluetoothDelegate {
 public:
  using PairingKind = device::BluetoothPairingKind;

  enum class PairPromptStatus {
    kSuccess = 0,
    kCancelled = 1,
  };
  struct PairPromptResult {
    // Cancelled by default, so a result that nobody fills in does not count as a successful
    // pairing.
    PairPromptStatus result_code = PairPromptStatus::kCancelled;
    // An absent PIN is distinct from an empty one.
    std::optional<std::string> pin;
  };
  using PairPromptCallback = base::OnceCallback<void(const PairPromptResult&)>;

  class FramePermissionObserver {
   public:
    virtual void OnPermissionRevoked(const std::string& device_id) = 0;

   protected:
    // Protected, so an observer cannot be deleted through this type.
    virtual ~FramePermissionObserver() = default;
  };

  virtual ~BluetoothDelegate() = default;

  // The caller owns the returned chooser. The handler comes by reference, so a chooser that
  // reports events later has to keep a copy.
  virtual std::unique_ptr<BluetoothChooser> RunBluetoothChooser(
      RenderFrameHost* frame,
      const BluetoothChooser::EventHandler& event_handler) = 0;
  virtual std::unique_ptr<BluetoothScanningPrompt> ShowBluetoothScanningPrompt(
      RenderFrameHost* frame,
      const BluetoothChooser::EventHandler& event_handler) = 0;
  // The answer comes through `callback`, which can run once at most. `pin` is UTF-16 text going
  // in, while the PIN in PairPromptResult is a narrow string coming back.
  virtual void ShowDevicePairPrompt(RenderFrameHost* frame,
                                    const std::u16string& device_identifier,
                                    PairPromptCallback callback,
                                    PairingKind pairing_kind,
                                    const std::optional<std::u16string>& pin) = 0;
  virtual std::string GetWebBluetoothDeviceId(RenderFrameHost* frame,
                                              const std::string& device_address) = 0;
  virtual std::string GetDeviceAddress(RenderFrameHost* frame, const std::string& device_id) = 0;
  virtual std::string AddScannedDevice(RenderFrameHost* frame,
                                       const std::string& device_address) = 0;
  virtual std::string GrantServiceAccessPermission(
      RenderFrameHost* frame,
      const std::string& device_address,
      const blink::mojom::WebBluetoothRequestDeviceOptions& options) = 0;
  virtual bool HasDevicePermission(RenderFrameHost* frame, const std::string& device_id) = 0;
  virtual void RevokeDevicePermissionWebInitiated(RenderFrameHost* frame,
                                                  const std::string& device_id) = 0;
  virtual bool MayUseBluetooth(RenderFrameHost* frame) = 0;
  virtual bool IsAllowedToAccessService(RenderFrameHost* frame,
                                        const std::string& device_id,
                                        const std::string& service_uuid) = 0;
  virtual bool IsAllowedToAccessAtLeastOneService(RenderFrameHost* frame,
                                                  const std::string& device_id) = 0;
  virtual std::vector<blink::mojom::WebBluetoothDevicePtr> GetPermittedDevices(
      RenderFrameHost* frame) = 0;
  // Takes no ownership: an observer has to be removed before it is destroyed, or a revocation
  // could be reported to a dead object.
  virtual void AddFramePermissionObserver(FramePermissionObserver* observer) = 0;
  virtual void RemoveFramePermissionObserver(FramePermissionObserver* observer) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BLUETOOTH_DELEGATE_H_

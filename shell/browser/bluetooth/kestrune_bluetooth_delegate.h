#ifndef SHELL_BROWSER_BLUETOOTH_KESTRUNE_BLUETOOTH_DELEGATE_H_
#define SHELL_BROWSER_BLUETOOTH_KESTRUNE_BLUETOOTH_DELEGATE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/bluetooth_delegate.h"

namespace kestrune {

// The engine's Web Bluetooth delegate: a chooser per requestDevice(),
// pairing questions for the session's Bluetooth pairing handler, and no
// stored permissions of its own (every question of access is answered
// yes; the engine keeps the page's grants while the page lives).
class KestruneBluetoothDelegate : public content::BluetoothDelegate {
 public:
  // Keys of the pairing details naming the asking frame, for the session
  // to give the application as "frame"; never shown to it.
  static constexpr char kFrameProcessIdKey[] = "kestrune:frameProcessId";
  static constexpr char kFrameRoutingIdKey[] = "kestrune:frameRoutingId";

  KestruneBluetoothDelegate();
  KestruneBluetoothDelegate(const KestruneBluetoothDelegate&) = delete;
  KestruneBluetoothDelegate& operator=(const KestruneBluetoothDelegate&) = delete;
  ~KestruneBluetoothDelegate() override;

  // The pairing details for the application (without the frame).
  static base::Value::Dict PairingDetails(const std::u16string& device_identifier,
                                          PairingKind kind,
                                          const std::optional<std::u16string>& pin);
  // The platform's result of the application's response.
  static PairPromptResult ResultOf(const base::Value::Dict& response);

  // content::BluetoothDelegate:
  std::unique_ptr<content::BluetoothChooser> RunBluetoothChooser(
      content::RenderFrameHost* frame,
      const content::BluetoothChooser::EventHandler& event_handler) override;
  std::unique_ptr<content::BluetoothScanningPrompt> ShowBluetoothScanningPrompt(
      content::RenderFrameHost* frame,
      const content::BluetoothChooser::EventHandler& event_handler) override;
  void ShowDevicePairPrompt(content::RenderFrameHost* frame,
                            const std::u16string& device_identifier,
                            PairPromptCallback callback,
                            PairingKind pairing_kind,
                            const std::optional<std::u16string>& pin) override;
  std::string GetWebBluetoothDeviceId(content::RenderFrameHost* frame,
                                      const std::string& device_address) override;
  std::string GetDeviceAddress(content::RenderFrameHost* frame,
                               const std::string& device_id) override;
  std::string AddScannedDevice(content::RenderFrameHost* frame,
                               const std::string& device_address) override;
  std::string GrantServiceAccessPermission(
      content::RenderFrameHost* frame,
      const std::string& device_address,
      const blink::mojom::WebBluetoothRequestDeviceOptions& options) override;
  bool HasDevicePermission(content::RenderFrameHost* frame, const std::string& device_id) override;
  void RevokeDevicePermissionWebInitiated(content::RenderFrameHost* frame,
                                          const std::string& device_id) override;
  bool MayUseBluetooth(content::RenderFrameHost* frame) override;
  bool IsAllowedToAccessService(content::RenderFrameHost* frame,
                                const std::string& device_id,
                                const std::string& service_uuid) override;
  bool IsAllowedToAccessAtLeastOneService(content::RenderFrameHost* frame,
                                          const std::string& device_id) override;
  std::vector<blink::mojom::WebBluetoothDevicePtr> GetPermittedDevices(
      content::RenderFrameHost* frame) override;
  void AddFramePermissionObserver(FramePermissionObserver* observer) override;
  void RemoveFramePermissionObserver(FramePermissionObserver* observer) override;

 private:
  void OnDevicePairPromptResponse(PairPromptCallback callback, base::Value::Dict response);

  base::WeakPtrFactory<KestruneBluetoothDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_BLUETOOTH_KESTRUNE_BLUETOOTH_DELEGATE_H_

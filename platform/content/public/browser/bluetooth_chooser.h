#ifndef CONTENT_PUBLIC_BROWSER_BLUETOOTH_CHOOSER_H_
#define CONTENT_PUBLIC_BROWSER_BLUETOOTH_CHOOSER_H_

#include <string>

#include "base/functional/callback.h"

namespace content {

// One requestDevice() in progress as the embedder shows it: the engine
// reports the adapter, the scan and every device found, and the embedder
// answers through the event handler (more than once is harmless: the
// engine takes the first answer). Destroying the chooser ends nothing by
// itself. UI thread.
class BluetoothChooser {
 public:
  // The engine's values.
  enum class Event {
    kDeniedPermission = 0,
    kCancelled = 1,
    kSelected = 2,
    kRescan = 3,
    kShowOverview = 4,
    kShowAdapterOffHelp = 5,
    kShowNeedLocationHelp = 6,
  };
  // (event, device id: empty unless kSelected).
  using EventHandler = base::RepeatingCallback<void(Event, const std::string&)>;

  enum class AdapterPresence {
    kAbsent = 0,
    kPoweredOff = 1,
    kPoweredOn = 2,
    kUnauthorized = 3,
  };

  enum class DiscoveryState {
    kFailedToStart = 0,
    kDiscovering = 1,
    kIdle = 2,
  };

  BluetoothChooser() = default;
  BluetoothChooser(const BluetoothChooser&) = delete;
  BluetoothChooser& operator=(const BluetoothChooser&) = delete;
  virtual ~BluetoothChooser() = default;

  virtual bool CanAskForScanningPermission() { return true; }
  virtual void SetAdapterPresence(AdapterPresence presence) {}
  virtual void ShowDiscoveryState(DiscoveryState state) {}
  virtual void AddOrUpdateDevice(const std::string& device_id,
                                 bool should_update_name,
                                 const std::u16string& device_name,
                                 bool is_gatt_connected,
                                 bool is_paired,
                                 int signal_strength_level) {}
};

// A scanning prompt (the engine's requestLEScan); none are shown here.
class BluetoothScanningPrompt {
 public:
  virtual ~BluetoothScanningPrompt() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BLUETOOTH_CHOOSER_H_

#ifndef SHELL_BROWSER_LIB_BLUETOOTH_CHOOSER_H_
#define SHELL_BROWSER_LIB_BLUETOOTH_CHOOSER_H_

#include <map>
#include <string>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/bluetooth_chooser.h"

namespace kestrune {

namespace api {
class WebContents;
}

// One requestDevice() offered to the application: every scan report and
// discovery change emits "select-bluetooth-device" on the web contents
// with the whole device list and a one-time callback. Without a handler
// that prevents the default, the first device found is chosen, and a scan
// that ends with none cancels.
class BluetoothChooser : public content::BluetoothChooser {
 public:
  // `web_contents` may be null (no JavaScript object): the chooser then
  // decides by itself.
  BluetoothChooser(api::WebContents* web_contents, const EventHandler& handler);
  BluetoothChooser(const BluetoothChooser&) = delete;
  BluetoothChooser& operator=(const BluetoothChooser&) = delete;
  ~BluetoothChooser() override;

  // content::BluetoothChooser:
  bool CanAskForScanningPermission() override;
  void SetAdapterPresence(AdapterPresence presence) override;
  void ShowDiscoveryState(DiscoveryState state) override;
  void AddOrUpdateDevice(const std::string& device_id,
                         bool should_update_name,
                         const std::u16string& device_name,
                         bool is_gatt_connected,
                         bool is_paired,
                         int signal_strength_level) override;

  const std::map<std::string, std::u16string>& devices() const { return devices_; }

 private:
  // Emits the event with the current list; whether the default was
  // prevented.
  bool Emit();

  std::map<std::string, std::u16string> devices_;
  base::WeakPtr<api::WebContents> web_contents_;
  EventHandler event_handler_;
  bool refreshing_ = false;
  bool rescan_ = false;
  // Discovery has been idle once: a further scan is a rescan.
  bool was_idle_ = false;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_LIB_BLUETOOTH_CHOOSER_H_

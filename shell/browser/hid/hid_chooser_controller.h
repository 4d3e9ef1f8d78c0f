#ifndef SHELL_BROWSER_HID_HID_CHOOSER_CONTROLLER_H_
#define SHELL_BROWSER_HID_HID_CHOOSER_CONTROLLER_H_

#include <map>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/hid_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/hid/hid_chooser_context.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

class KestruneHidDelegate;

// The offered HID interfaces of one request, grouped by physical device:
// one entry per device, in the order its first interface was seen.
class HidDeviceGroups {
 public:
  HidDeviceGroups();
  HidDeviceGroups(const HidDeviceGroups&) = delete;
  HidDeviceGroups& operator=(const HidDeviceGroups&) = delete;
  ~HidDeviceGroups();

  // Records a copy; true when it starts a new physical device.
  bool Add(const device::mojom::HidDeviceInfo& device);
  // Forgets the interface; its device goes with its last interface.
  void Remove(const device::mojom::HidDeviceInfo& device);
  // Replaces the interface's record (appending it when it was not there).
  void Replace(const device::mojom::HidDeviceInfo& device);
  bool Has(const std::string& key) const;
  // The interfaces of a physical device, or null.
  const std::vector<device::mojom::HidDeviceInfoPtr>* Find(const std::string& key) const;
  const std::vector<std::string>& items() const { return items_; }

 private:
  std::map<std::string, std::vector<device::mojom::HidDeviceInfoPtr>> devices_;
  std::vector<std::string> items_;
};

// One HID device request of a page: the devices it may see go to the
// application in the session's "select-hid-device" event with a callback;
// devices that come and go are announced; every interface of the chosen
// physical device is granted to the page's top-level origin.
class HidChooserController final : public content::WebContentsObserver,
                                   public HidChooserContext::DeviceObserver {
 public:
  enum class Verdict { kShown, kFido, kBlocklisted, kFiltered };

  HidChooserController(content::RenderFrameHost* frame,
                       std::vector<blink::mojom::HidDeviceFilterPtr> filters,
                       std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
                       content::HidDelegate::DevicesChosenCallback callback,
                       content::WebContents* web_contents,
                       base::WeakPtr<KestruneHidDelegate> delegate);
  HidChooserController(const HidChooserController&) = delete;
  HidChooserController& operator=(const HidChooserController&) = delete;
  ~HidChooserController() override;

  static bool FilterMatches(const blink::mojom::HidDeviceFilter& filter,
                            const device::mojom::HidDeviceInfo& device);
  // Whether a request with these filters shows `device`; `fido_allowed`
  // says whether the origin may see security keys.
  static Verdict Judge(const std::vector<blink::mojom::HidDeviceFilterPtr>& filters,
                       const std::vector<blink::mojom::HidDeviceFilterPtr>& exclusion_filters,
                       bool fido_allowed,
                       const device::mojom::HidDeviceInfo& device);

  // content::WebContentsObserver:
  void RenderFrameDeleted(content::RenderFrameHost* frame) override;

  // HidChooserContext::DeviceObserver:
  void OnDeviceAdded(const device::mojom::HidDeviceInfo& device) override;
  void OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) override;
  void OnDeviceChanged(const device::mojom::HidDeviceInfo& device) override;
  void OnHidManagerConnectionError() override;
  void OnHidChooserContextShutdown() override;

 private:
  bool DisplayDevice(const device::mojom::HidDeviceInfo& device) const;
  void OnGotDevices(std::vector<device::mojom::HidDeviceInfoPtr> devices);
  v8::Local<v8::Value> MakeChoiceCallback(v8::Isolate* isolate);
  void OnDeviceChosen(gin_helper::Arguments* args, std::string device_id);
  void EmitDeviceEvent(const char* name, const device::mojom::HidDeviceInfo& device);
  void RunCallback(std::vector<device::mojom::HidDeviceInfoPtr> devices);
  void StopObserving();

  std::vector<blink::mojom::HidDeviceFilterPtr> filters_;
  std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters_;
  content::HidDelegate::DevicesChosenCallback callback_;
  url::Origin origin_;
  base::WeakPtr<HidChooserContext> chooser_context_;
  bool observing_ = false;
  HidDeviceGroups groups_;
  base::WeakPtr<KestruneHidDelegate> delegate_;
  content::GlobalRenderFrameHostId frame_id_;
  base::WeakPtrFactory<HidChooserController> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_HID_HID_CHOOSER_CONTROLLER_H_

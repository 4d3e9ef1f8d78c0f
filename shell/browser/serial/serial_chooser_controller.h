#ifndef SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTROLLER_H_
#define SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTROLLER_H_

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/serial_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/serial/serial_chooser_context.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

class KestruneSerialDelegate;

// One port request of a page: the ports passing its filters go to the
// application in the session's "select-serial-port" event with a callback;
// ports that come and go meanwhile are announced; the chosen port is
// granted to the page's top-level origin. Without an application choice
// the request ends with no port.
class SerialChooserController final : public SerialChooserContext::PortObserver,
                                      public content::WebContentsObserver {
 public:
  SerialChooserController(content::RenderFrameHost* frame,
                          std::vector<blink::mojom::SerialPortFilterPtr> filters,
                          content::SerialDelegate::PortChosenCallback callback,
                          content::WebContents* web_contents,
                          base::WeakPtr<KestruneSerialDelegate> delegate);
  SerialChooserController(const SerialChooserController&) = delete;
  SerialChooserController& operator=(const SerialChooserController&) = delete;
  ~SerialChooserController() override;

  // Whether `filters` admit `port` (an empty list admits every port).
  static bool PassesFilters(const std::vector<blink::mojom::SerialPortFilterPtr>& filters,
                            const device::mojom::SerialPortInfo& port);

  // SerialChooserContext::PortObserver:
  void OnPortAdded(const device::mojom::SerialPortInfo& port) override;
  void OnPortRemoved(const device::mojom::SerialPortInfo& port) override;
  void OnPortManagerConnectionError() override;
  void OnPermissionRevoked(const url::Origin& origin) override {}
  void OnSerialChooserContextShutdown() override;

 private:
  void OnGetDevices(std::vector<device::mojom::SerialPortInfoPtr> ports);
  // The function the application chooses with.
  v8::Local<v8::Value> MakeChoiceCallback(v8::Isolate* isolate);
  void OnDeviceChosen(gin_helper::Arguments* args, std::string port_id);
  void RunCallback(device::mojom::SerialPortInfoPtr port);
  void StopObserving();

  std::vector<blink::mojom::SerialPortFilterPtr> filters_;
  content::SerialDelegate::PortChosenCallback callback_;
  url::Origin origin_;
  base::WeakPtr<SerialChooserContext> chooser_context_;
  bool observing_ = false;
  std::vector<device::mojom::SerialPortInfoPtr> ports_;
  base::WeakPtr<KestruneSerialDelegate> delegate_;
  content::GlobalRenderFrameHostId frame_id_;
  base::WeakPtrFactory<SerialChooserController> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTROLLER_H_

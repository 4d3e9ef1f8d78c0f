#ifndef BLINK_RENDERER_CORE_FRAME_NAVIGATOR_H_
#define BLINK_RENDERER_CORE_FRAME_NAVIGATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class LocalDOMWindow;
class ServiceWorkerContainer;
class StorageManager;

// What the renderer knows of its browser for navigator: set once at start
// (from the browser's switches), online state kept current by the host.
struct NavigatorInfo {
  std::string user_agent;
  // Most preferred first; never empty.
  std::vector<std::string> languages{"en-US"};

  static NavigatorInfo& Get();
  static bool IsOnLine();
  // Tells every window of the process when the state changes ("online" or
  // "offline" at each).
  static void SetOnLine(bool on_line);
};

// window.navigator.
class Navigator final : public ScriptWrappable {
 public:
  explicit Navigator(LocalDOMWindow& window);
  ~Navigator() override;
  void WindowGone() { window_ = nullptr; }
  LocalDOMWindow* window() const { return window_; }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string userAgent() const;
  std::string appCodeName() const { return "Mozilla"; }
  std::string appName() const { return "Netscape"; }
  std::string appVersion() const;
  std::string platform() const;
  std::string product() const { return "Gecko"; }
  std::string productSub() const { return "20030107"; }
  std::string vendor() const { return ""; }
  std::string vendorSub() const { return ""; }
  std::string language() const { return NavigatorInfo::Get().languages.front(); }
  const std::vector<std::string>& languages() const { return NavigatorInfo::Get().languages; }
  bool onLine() const { return NavigatorInfo::IsOnLine(); }
  bool cookieEnabled() const;
  uint64_t hardwareConcurrency() const;
  bool webdriver() const { return false; }
  bool javaEnabled() const { return false; }
  bool pdfViewerEnabled() const { return false; }
  StorageManager* storage();
  ServiceWorkerContainer* serviceWorker();

 private:
  LocalDOMWindow* window_;
  scoped_refptr<StorageManager> storage_;
  scoped_refptr<ServiceWorkerContainer> service_worker_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_NAVIGATOR_H_

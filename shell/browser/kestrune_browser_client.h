#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_

#include <memory>

#include "content/public/browser/content_browser_client.h"

namespace kestrune {

// The browser process's client; one per process, reached through Get().
// Its answers arrive with the browser process core.
class KestruneBrowserClient : public content::ContentBrowserClient {
 public:
  // The live instance, or null.
  static KestruneBrowserClient* Get();

  KestruneBrowserClient();
  KestruneBrowserClient(const KestruneBrowserClient&) = delete;
  KestruneBrowserClient& operator=(const KestruneBrowserClient&) = delete;
  ~KestruneBrowserClient() override;

  // content::ContentBrowserClient:
  std::unique_ptr<content::BrowserMainParts> CreateBrowserMainParts(
      bool is_integration_test) override;
  // The platform's default fonts first; the page's own preferences are
  // applied over them later, by whoever adjusts them per page.
  void OverrideWebkitPrefs(content::WebContents* web_contents,
                           blink::web_pref::WebPreferences* prefs) override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_

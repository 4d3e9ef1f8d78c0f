#include "shell/browser/kestrune_browser_client.h"

#include "shell/browser/font_defaults.h"
#include "shell/browser/kestrune_browser_main_parts.h"

namespace kestrune {

namespace {

KestruneBrowserClient* g_browser_client = nullptr;

}  // namespace

// static
KestruneBrowserClient* KestruneBrowserClient::Get() {
  return g_browser_client;
}

KestruneBrowserClient::KestruneBrowserClient() {
  g_browser_client = this;
}

KestruneBrowserClient::~KestruneBrowserClient() {
  // A replacement may already have taken the slot.
  if (g_browser_client == this)
    g_browser_client = nullptr;
}

std::unique_ptr<content::BrowserMainParts>
KestruneBrowserClient::CreateBrowserMainParts(bool is_integration_test) {
  return std::make_unique<KestruneBrowserMainParts>();
}

void KestruneBrowserClient::OverrideWebkitPrefs(
    content::WebContents* web_contents,
    blink::web_pref::WebPreferences* prefs) {
  SetFontDefaults(prefs);
}

}  // namespace kestrune

#include "shell/browser/kestrune_browser_client.h"

#include "shell/browser/font_defaults.h"
#include "shell/browser/kestrune_browser_main_parts.h"
#include "shell/browser/net/vyrk/vyrk_url_loader.h"
#include "shell/common/application_info.h"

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

std::string KestruneBrowserClient::GetUserAgent() const {
  return user_agent_override_.empty() ? GetApplicationUserAgent()
                                      : user_agent_override_;
}

void KestruneBrowserClient::SetUserAgentFallback(
    const std::string& user_agent) {
  user_agent_override_ = user_agent;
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

bool KestruneBrowserClient::ShouldStartGpuProcess() {
  return true;
}

void KestruneBrowserClient::RegisterNonNetworkNavigationURLLoaderFactories(
    int frame_tree_node_id,
    NonNetworkURLLoaderFactoryMap* factories) {
  (*factories)["file"] = CreateVyrkFileURLLoaderFactory();
}

}  // namespace kestrune

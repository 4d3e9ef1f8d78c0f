#include "shell/browser/kestrune_browser_client.h"

#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/render_frame_host.h"
#include "shell/browser/api/kestrune_api_ipc_handler.h"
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

void KestruneBrowserClient::RegisterAssociatedInterfaceBindersForRenderFrameHost(
    content::RenderFrameHost& render_frame_host,
    blink::AssociatedInterfaceRegistry& associated_registry) {
  // Frames that may not talk to the application get no receiver; what
  // they send on the interface is dropped with its pipe.
  if (!KestruneApiIPCHandlerImpl::ShouldBind(&render_frame_host))
    return;
  const content::GlobalRenderFrameHostId frame_id =
      render_frame_host.GetGlobalId();
  associated_registry.AddInterface<mojom::KestruneApiIPC>(base::BindRepeating(
      [](content::GlobalRenderFrameHostId frame_id,
         mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver) {
        if (content::RenderFrameHost* frame_host =
                content::RenderFrameHost::FromID(frame_id)) {
          KestruneApiIPCHandlerImpl::Create(frame_host, std::move(receiver));
        }
      },
      frame_id));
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

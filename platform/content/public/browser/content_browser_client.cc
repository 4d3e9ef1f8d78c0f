/*
 * Supplies the answers the browser process gets when an embedder overrides nothing, and finds the
 * client to ask. The defaults keep no state: hooks that adjust something leave it as passed, and
 * questions get a fixed answer that mostly declines the feature. Where the answer goes through a
 * callback, it is run before the method returns, so a caller must be ready for the reply inside
 * its own call. GetBrowserClient() returns the embedder's client when there is one and otherwise a
 * shared instance of this base class.
 */
#include "content/public/browser/content_browser_client.h"

#include "base/no_destructor.h"
#include "content/public/browser/browser_main_parts.h"
#include "content/public/browser/devtools_manager_delegate.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/common/content_client.h"

namespace content {

ContentBrowserClient::ContentBrowserClient() = default;
ContentBrowserClient::~ContentBrowserClient() = default;

std::unique_ptr<BrowserMainParts> ContentBrowserClient::CreateBrowserMainParts(
    bool is_integration_test) {
  return nullptr;
}

bool ContentBrowserClient::ShouldStartGpuProcess() {
  return false;
}

std::string ContentBrowserClient::GetProcessTypeNameInEnglish(int type) {
  return std::string();
}

void ContentBrowserClient::RegisterPendingRenderer(
    RenderFrameHost* frame,
    SiteInstance* site_instance) {}

void ContentBrowserClient::RenderProcessWillLaunch(RenderProcessHost* host) {}

void ContentBrowserClient::AppendExtraCommandLineSwitches(
    base::CommandLine* command_line,
    int child_process_id) {}

void ContentBrowserClient::GetAdditionalMappedFilesForChildProcess(
    const base::CommandLine& command_line,
    int child_process_id,
    PosixFileDescriptorInfo* mappings) {}

bool ContentBrowserClient::MayNeedEmbedderSetup(RenderFrameHost* frame) {
  return true;
}

void ContentBrowserClient::RegisterAssociatedInterfaceBindersForRenderFrameHost(
    RenderFrameHost& render_frame_host,
    blink::AssociatedInterfaceRegistry& associated_registry) {}

// `receiver` is owned by value, so returning from the empty body destroys it and closes the pipe.
// An override must move it out to keep the interface connected.
void ContentBrowserClient::BindHostReceiverForRenderer(
    RenderProcessHost* host,
    mojo::GenericPendingReceiver receiver) {}

std::vector<std::unique_ptr<NavigationThrottle>>
ContentBrowserClient::CreateThrottlesForNavigation(NavigationHandle* handle) {
  return {};
}

// `*receiver` stays where it is, so the factory is connected directly, with nothing in front of
// it.
void ContentBrowserClient::WillCreateURLLoaderFactory(
    BrowserContext* context,
    network::mojom::URLLoaderFactoryParams* params,
    mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver) {}

// An untouched map leaves the platform's own handling of its built-in schemes in force.
void ContentBrowserClient::RegisterNonNetworkNavigationURLLoaderFactories(
    int frame_tree_node_id,
    NonNetworkURLLoaderFactoryMap* factories) {}

void ContentBrowserClient::RegisterNonNetworkSubresourceURLLoaderFactories(
    int render_process_id,
    int render_frame_id,
    const url::Origin& document_origin,
    NonNetworkURLLoaderFactoryMap* factories) {}

void ContentBrowserClient::RegisterNonNetworkServiceWorkerUpdateURLLoaderFactories(
    BrowserContext* context,
    NonNetworkURLLoaderFactoryMap* factories) {}

void ContentBrowserClient::OverrideWebkitPrefs(
    WebContents* web_contents,
    blink::web_pref::WebPreferences* prefs) {}

void ContentBrowserClient::OnNetworkServiceCreated(
    network::mojom::NetworkService* network_service) {}

void ContentBrowserClient::ConfigureNetworkContextParams(
    BrowserContext* context,
    bool in_memory,
    const base::FilePath& relative_partition_path,
    network::mojom::NetworkContextParams* params) {}

std::string ContentBrowserClient::GetUserAgent() const {
  return std::string();
}

void ContentBrowserClient::AllowCertificateError(
    WebContents* web_contents,
    int net_error,
    const GURL& url,
    const std::vector<uint8_t>& der,
    bool is_main_frame_request,
    CertificateErrorCallback callback) {
  // Handing the error back unchanged is what refuses the load: -202 comes back as -202, while only
  // 0 would let it go on.
  std::move(callback).Run(net_error);
}

bool ContentBrowserClient::HasMimeHandler(const std::string& mime_type) {
  return false;
}

GURL ContentBrowserClient::TakeMimeHandlerResponse(int frame_tree_node_id,
                                                   const GURL& url,
                                                   const std::string& mime_type,
                                                   std::string body) {
  // The body was moved in and is dropped here, and the empty URL fails the navigation. An override
  // of HasMimeHandler() that accepts a type therefore needs an override of this method too.
  return GURL();
}

bool ContentBrowserClient::HandleExternalProtocol(
    const GURL& url,
    int frame_tree_node_id,
    bool has_user_gesture,
    std::optional<GlobalRenderFrameHostId> initiator_document) {
  return false;
}

void ContentBrowserClient::SelectClientCertificate(
    BrowserContext* browser_context,
    WebContents* web_contents,
    const std::string& host_and_port,
    ClientCertificateCallback callback) {
  // The callback still has to run although there is no identity to offer, because it carries the
  // answer to the waiting load; nullopt says that none is given.
  std::move(callback).Run(std::nullopt);
}

void ContentBrowserClient::GetMediaDeviceIDSalt(
    RenderFrameHost* frame,
    base::OnceCallback<void(bool allowed, const std::string& salt)> callback) {
  // With `allowed` false the salt carries no meaning, so the empty string is not to be used as
  // one.
  std::move(callback).Run(false, std::string());
}

bool ContentBrowserClient::CanShareOpenerRenderer(WebContents* opener,
                                                  WebContents* opened) {
  return true;
}

bool ContentBrowserClient::ShouldUseProcessPerSite(
    BrowserContext* browser_context,
    const GURL& effective_url) {
  return false;
}

bool ContentBrowserClient::MayShareProcessPerSite(WebContents* page) {
  // This matters only for sites where ShouldUseProcessPerSite() says true, so with both defaults
  // no process is shared per site.
  return true;
}

bool ContentBrowserClient::CanCreateWindow(
    RenderFrameHost* opener,
    const GURL& opener_url,
    const GURL& opener_top_level_frame_url,
    const url::Origin& source_origin,
    const GURL& target_url,
    const Referrer& referrer,
    const std::string& frame_name,
    WindowOpenDisposition disposition,
    const std::string& raw_features,
    const scoped_refptr<network::ResourceRequestBody>& body,
    bool user_gesture,
    bool opener_suppressed,
    bool* no_javascript_access) {
  *no_javascript_access = false;
  // The out parameter is written even though the window is refused, so the caller never reads an
  // unset value.
  return false;
}

void ContentBrowserClient::CreateLoginDelegate(
    const net::AuthChallengeInfo& auth_info,
    WebContents* web_contents,
    bool is_request_for_main_frame,
    const GURL& url,
    const std::vector<std::pair<std::string, std::string>>& response_headers,
    bool first_auth_attempt,
    LoginAuthRequiredCallback callback) {
  // The false flag is what cancels; the two empty strings only fill the signature and are not an
  // empty user name and password.
  std::move(callback).Run(false, std::u16string(), std::u16string());
}

ContentBrowserClient* GetBrowserClient() {
  ContentClient* client = GetContentClient();
  // Both checks are needed, since a content client can be set without a browser part. They run on
  // each call, so a client installed later is picked up, and a pointer obtained earlier may still
  // be the fallback.
  if (client && client->browser())
    return client->browser();
  // Built on first use and never destroyed, so the pointer stays valid through process exit and no
  // destructor runs then. Callers do not own it.
  static base::NoDestructor<ContentBrowserClient> fallback;
  return fallback.get();
}

MediaObserver* ContentBrowserClient::GetMediaObserver() {
  return nullptr;
}

std::unique_ptr<DevToolsManagerDelegate>
ContentBrowserClient::CreateDevToolsManagerDelegate() {
  // The caller would own a returned delegate; null leaves protocol commands to the default
  // handling.
  return nullptr;
}

PlatformNotificationService*
ContentBrowserClient::GetPlatformNotificationService(BrowserContext*) {
  return nullptr;
}

UsbDelegate* ContentBrowserClient::GetUsbDelegate() {
  return nullptr;
}

HidDelegate* ContentBrowserClient::GetHidDelegate() {
  return nullptr;
}

SerialDelegate* ContentBrowserClient::GetSerialDelegate() {
  return nullptr;
}

BluetoothDelegate* ContentBrowserClient::GetBluetoothDelegate() {
  return nullptr;
}

}  // namespace content

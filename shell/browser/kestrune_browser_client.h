#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_process_host_observer.h"

namespace kestrune {

class KestruneBluetoothDelegate;
class KestruneHidDelegate;
class KestruneUsbDelegate;
class KestruneSerialDelegate;

class NotificationPresenter;
class PlatformNotificationService;


// The browser process's client; one per process, reached through Get().
// Its answers arrive with the browser process core.
class KestruneBrowserClient : public content::ContentBrowserClient,
                              public content::RenderProcessHostObserver {
 public:
  // The live instance, or null.
  static KestruneBrowserClient* Get();
  // The ids of intercepted requests, for proxies made outside
  // WillCreateURLLoaderFactory().
  uint64_t* request_id_generator() { return &next_request_id_; }

  KestruneBrowserClient();
  KestruneBrowserClient(const KestruneBrowserClient&) = delete;
  KestruneBrowserClient& operator=(const KestruneBrowserClient&) = delete;
  ~KestruneBrowserClient() override;

  // The user agent of pages and requests that set none: the fallback the
  // application set, else the application's default one.
  std::string GetUserAgent() const;
  // An empty `user_agent` brings the default back.
  void SetUserAgentFallback(const std::string& user_agent);

  // The desktop's notification presenter, made on first demand; null
  // while notifications cannot be shown (each call tries again).
  NotificationPresenter* GetNotificationPresenter();
  // Whether `frame` may show a notification now (the session's permission
  // handler decides), with whether its page's audio is muted.
  void WebNotificationAllowed(
      content::RenderFrameHost* frame,
      base::OnceCallback<void(bool audio_muted, bool allowed)> callback);

  // content::ContentBrowserClient:
  std::unique_ptr<content::BrowserMainParts> CreateBrowserMainParts(
      bool is_integration_test) override;
  // Which page (and whether a sub-frame) a renderer about to launch is for.
  void RegisterPendingRenderer(content::RenderFrameHost* frame,
                               content::SiteInstance* site_instance) override;
  // Renderers are watched from their launch on, once each.
  void RenderProcessWillLaunch(content::RenderProcessHost* host) override;
  // Only sessions with an extension loaded have content scripts or
  // extension pages to set up.
  bool MayNeedEmbedderSetup(content::RenderFrameHost* frame) override;
  void RegisterAssociatedInterfaceBindersForRenderFrameHost(
      content::RenderFrameHost& render_frame_host,
      blink::AssociatedInterfaceRegistry& associated_registry) override;
  // The spell checker is the one process-wide interface renderers get.
  void BindHostReceiverForRenderer(content::RenderProcessHost* host,
                                   mojo::GenericPendingReceiver receiver) override;
  // What every child learns from the browser: its user-data directory, the
  // crash reporter's client id, and for utilities and renderers the
  // application's privileged schemes and sandbox choice.
  void AppendExtraCommandLineSwitches(base::CommandLine* command_line,
                                      int child_process_id) override;
  // Every child gets the crash handler's socket once crash reporting runs.
  void GetAdditionalMappedFilesForChildProcess(
      const base::CommandLine& command_line,
      int child_process_id,
      content::PosixFileDescriptorInfo* mappings) override;
  // The framework's fixed values and the platform's default fonts, then
  // the page's own preferences over them.
  content::MediaObserver* GetMediaObserver() override;
  std::unique_ptr<content::DevToolsManagerDelegate>
  CreateDevToolsManagerDelegate() override;
  content::HidDelegate* GetHidDelegate() override;
  content::UsbDelegate* GetUsbDelegate() override;
  content::BluetoothDelegate* GetBluetoothDelegate() override;
  content::SerialDelegate* GetSerialDelegate() override;
  content::PlatformNotificationService* GetPlatformNotificationService(
      content::BrowserContext* browser_context) override;
  void OverrideWebkitPrefs(content::WebContents* web_contents,
                           blink::web_pref::WebPreferences* prefs) override;
  bool ShouldStartGpuProcess() override;
  // The application's throttle first: it may veto what pages navigate to.
  std::vector<std::unique_ptr<content::NavigationThrottle>>
  CreateThrottlesForNavigation(content::NavigationHandle* handle) override;
  // file: documents and their file: subresources may come from inside
  // app.vyrk archives.
  void RegisterNonNetworkNavigationURLLoaderFactories(
      int frame_tree_node_id,
      NonNetworkURLLoaderFactoryMap* factories) override;
  void RegisterNonNetworkServiceWorkerUpdateURLLoaderFactories(
      content::BrowserContext* context,
      NonNetworkURLLoaderFactoryMap* factories) override;
  void RegisterNonNetworkSubresourceURLLoaderFactories(
      int render_process_id,
      int render_frame_id,
      const url::Origin& document_origin,
      NonNetworkURLLoaderFactoryMap* factories) override;
  // Every network factory of a session (frames, navigations, the browser's
  // own loads such as the net module's) has the session's interceptor in
  // front of it: intercepted schemes and webRequest listeners see them all.
  void WillCreateURLLoaderFactory(
      content::BrowserContext* context,
      network::mojom::URLLoaderFactoryParams* params,
      mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver)
      override;

  // The network service: the authentication schemes and their server
  // allow list from the command line.
  void OnNetworkServiceCreated(
      network::mojom::NetworkService* network_service) override;
  // The session's user agent, languages and HTTP cache settings.
  void ConfigureNetworkContextParams(
      content::BrowserContext* context,
      bool in_memory,
      const base::FilePath& relative_partition_path,
      network::mojom::NetworkContextParams* params) override;
  // A scheme nothing loads goes to the desktop once "openExternal" is
  // granted.
  bool HasMimeHandler(const std::string& mime_type) override;
  GURL TakeMimeHandlerResponse(int frame_tree_node_id, const GURL& url,
                               const std::string& mime_type,
                               std::string body) override;
  bool HandleExternalProtocol(
      const GURL& url,
      int frame_tree_node_id,
      bool has_user_gesture,
      std::optional<content::GlobalRenderFrameHostId> initiator_document)
      override;
  void SelectClientCertificate(content::BrowserContext* browser_context,
                               content::WebContents* web_contents,
                               const std::string& host_and_port,
                               ClientCertificateCallback callback) override;
  // Persistent device ids are always allowed: the salt of the frame's
  // session.
  void GetMediaDeviceIDSalt(
      content::RenderFrameHost* frame,
      base::OnceCallback<void(bool allowed, const std::string& salt)> callback)
      override;
  bool CanCreateWindow(content::RenderFrameHost* opener,
                       const GURL& opener_url,
                       const GURL& opener_top_level_frame_url,
                       const url::Origin& source_origin,
                       const GURL& target_url,
                       const content::Referrer& referrer,
                       const std::string& frame_name,
                       content::WindowOpenDisposition disposition,
                       const std::string& raw_features,
                       const scoped_refptr<network::ResourceRequestBody>& body,
                       bool user_gesture,
                       bool opener_suppressed,
                       bool* no_javascript_access) override;
  // Only pages whose preferences set up their renderer alike; a page
  // without preferences of its own pairs with none.
  bool CanShareOpenerRenderer(content::WebContents* opener,
                              content::WebContents* opened) override;
  // Extension pages of one extension share its renderer (where its
  // background page runs), when their preferences set up a renderer as a
  // background page's is.
  bool ShouldUseProcessPerSite(content::BrowserContext* browser_context,
                               const GURL& effective_url) override;
  bool MayShareProcessPerSite(content::WebContents* page) override;
  void AllowCertificateError(content::WebContents* web_contents,
                             int net_error,
                             const GURL& url,
                             const std::vector<uint8_t>& der,
                             bool is_main_frame_request,
                             CertificateErrorCallback callback) override;
  void CreateLoginDelegate(
      const net::AuthChallengeInfo& auth_info,
      content::WebContents* web_contents,
      bool is_request_for_main_frame,
      const GURL& url,
      const std::vector<std::pair<std::string, std::string>>& response_headers,
      bool first_auth_attempt,
      LoginAuthRequiredCallback callback) override;

 private:
  // content::RenderProcessHostObserver:
  void RenderProcessHostDestroyed(content::RenderProcessHost* host) override;
  void RenderProcessReady(content::RenderProcessHost* host) override;
  void RenderProcessExited(
      content::RenderProcessHost* host,
      const content::ChildProcessTerminationInfo& info) override;

  // The page of a renderer id: the one registered for it, else the one
  // whose main frame runs there.
  content::WebContents* WebContentsOfProcess(int process_id) const;

  // Renderer ids to the page whose frame chose them before they launched.
  std::map<int, content::WebContents*> pending_processes_;
  // Renderer ids chosen for a frame that has a parent.
  std::set<int> subframe_processes_;
  std::string user_agent_override_;
  std::unique_ptr<NotificationPresenter> notification_presenter_;
  std::unique_ptr<PlatformNotificationService> notification_service_;
  std::unique_ptr<KestruneHidDelegate> hid_delegate_;
  std::unique_ptr<KestruneUsbDelegate> usb_delegate_;
  std::unique_ptr<KestruneBluetoothDelegate> bluetooth_delegate_;
  std::unique_ptr<KestruneSerialDelegate> serial_delegate_;
  // Ids of intercepted requests and WebSockets, unique in the process; the
  // first is 1.
  uint64_t next_request_id_ = 0;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_CLIENT_H_

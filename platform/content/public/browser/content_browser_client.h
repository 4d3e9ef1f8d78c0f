#ifndef CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "content/public/browser/navigation_throttle.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "base/functional/callback.h"
#include "net/base/auth.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_delegate.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace base {
class CommandLine;
}

namespace blink {
class AssociatedInterfaceRegistry;
namespace web_pref {
struct WebPreferences;
}
}  // namespace blink

namespace content {

class NavigationHandle;

class BrowserContext;
class BrowserMainParts;
class DevToolsManagerDelegate;
class MediaObserver;
class PlatformNotificationService;
class HidDelegate;
class UsbDelegate;
class SerialDelegate;
class BluetoothDelegate;
class PosixFileDescriptorInfo;
class RenderFrameHost;
class RenderProcessHost;
class SiteInstance;
class WebContents;

// The embedder's answers to the browser process: the browser main parts,
// renderer launches, the interfaces frames reach, the loaders of schemes the
// platform leaves to the embedder, and page preferences. Every answer has a
// default.
class ContentBrowserClient {
 public:
  ContentBrowserClient();
  ContentBrowserClient(const ContentBrowserClient&) = delete;
  ContentBrowserClient& operator=(const ContentBrowserClient&) = delete;
  virtual ~ContentBrowserClient();

  // The stages of the browser process (see BrowserMainParts). Asked once, at
  // the start of the browser main; `is_integration_test` is true when a test
  // harness drives the browser. Null (the default) means there is no
  // browser to run: the browser main then returns 0 at once.
  virtual std::unique_ptr<BrowserMainParts> CreateBrowserMainParts(
      bool is_integration_test);

  // Whether the browser starts a GPU process once its start-up stages are
  // done. Off by default: a browser run without an embedder of its own
  // (the platform's tests) has no executable that runs one.
  virtual bool ShouldStartGpuProcess();

  // The English name of an embedder's own process kind (numbered from
  // PROCESS_TYPE_CONTENT_END); empty by default.
  virtual std::string GetProcessTypeNameInEnglish(int type);

  // `frame` is about to be made in the process of `site_instance`, which
  // launches for it when it does not run yet.
  virtual void RegisterPendingRenderer(RenderFrameHost* frame,
                                       SiteInstance* site_instance);
  // A renderer process is about to launch (also again after it ended).
  virtual void RenderProcessWillLaunch(RenderProcessHost* host);
  // The switches of a child process being launched (`child_process_id` is
  // the renderer process host's id for a renderer).
  virtual void AppendExtraCommandLineSwitches(base::CommandLine* command_line,
                                              int child_process_id);
  // Files a child process being launched gets (after its switches are
  // complete); none by default.
  virtual void GetAdditionalMappedFilesForChildProcess(
      const base::CommandLine& command_line,
      int child_process_id,
      PosixFileDescriptorInfo* mappings);

  // Whether a document about to commit in `frame` may need set-up of the
  // embedder's own (RenderFrame::MayNeedEmbedderSetup() in the renderer);
  // true by default.
  virtual bool MayNeedEmbedderSetup(RenderFrameHost* frame);

  // The associated interfaces the renderer may ask a frame's browser end
  // for; called once per frame, before the frame's renderer end exists.
  // Names without a binder are closed when asked for.
  virtual void RegisterAssociatedInterfaceBindersForRenderFrameHost(
      RenderFrameHost& render_frame_host,
      blink::AssociatedInterfaceRegistry& associated_registry);
  // A process-wide interface a renderer asked for by name; dropping it
  // closes the renderer's end.
  virtual void BindHostReceiverForRenderer(RenderProcessHost* host,
                                           mojo::GenericPendingReceiver receiver);

  // Loader factories by scheme. The platform serves "about", "data" and
  // (for navigations, and for subresources of file: documents) "file"
  // itself when the embedder registers nothing for them; file: documents
  // load their file: subresources through the embedder's navigation
  // factory for "file" when it gives one; network schemes
  // fail with ERR_NOT_IMPLEMENTED until a network stack registers them.
  using NonNetworkURLLoaderFactoryMap =
      std::map<std::string,
               mojo::PendingRemote<network::mojom::URLLoaderFactory>>;
  // The throttles asked at the checkpoints of `handle`'s navigation, in
  // the order they are asked.
  virtual std::vector<std::unique_ptr<NavigationThrottle>>
  CreateThrottlesForNavigation(NavigationHandle* handle);
  virtual void RegisterNonNetworkNavigationURLLoaderFactories(
      int frame_tree_node_id,
      NonNetworkURLLoaderFactoryMap* factories);
  // For the subresources of a document of `document_origin` committing in
  // a frame.
  virtual void RegisterNonNetworkSubresourceURLLoaderFactories(
      int render_process_id,
      int render_frame_id,
      const url::Origin& document_origin,
      NonNetworkURLLoaderFactoryMap* factories);

  // For the scripts of service workers of `context` whose URLs are not
  // of the network (fetched by the browser when they are registered).
  virtual void RegisterNonNetworkServiceWorkerUpdateURLLoaderFactories(
      BrowserContext* context,
      NonNetworkURLLoaderFactoryMap* factories);

  // Every factory made on a network context of `context` (for frames,
  // navigations and the browser's own loads): the embedder may stand in
  // front of it by taking `*receiver` and putting the receiver end of a
  // pipe of its own there. `params` says who the factory serves; the
  // embedder may give it a header client.
  virtual void WillCreateURLLoaderFactory(
      BrowserContext* context,
      network::mojom::URLLoaderFactoryParams* params,
      mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver);

  // The network service has (re)started: the embedder configures it.
  virtual void OnNetworkServiceCreated(
      network::mojom::NetworkService* network_service);
  // Fills the parameters of `context`'s network context as it is made.
  virtual void ConfigureNetworkContextParams(
      BrowserContext* context,
      bool in_memory,
      const base::FilePath& relative_partition_path,
      network::mojom::NetworkContextParams* params);
  // The user agent of loads without one of their own.
  virtual std::string GetUserAgent() const;

  // A TLS certificate error on `url`, for `web_contents` (null when the
  // load belongs to no page). The callback gets 0 (OK) to go on or a net
  // error to fail with; the default refuses with `net_error`.
  using CertificateErrorCallback = base::OnceCallback<void(int net_error)>;
  virtual void AllowCertificateError(WebContents* web_contents,
                                     int net_error,
                                     const GURL& url,
                                     const std::vector<uint8_t>& der,
                                     bool is_main_frame_request,
                                     CertificateErrorCallback callback);
  // A server asks for credentials. The callback gets the credentials, or
  // nothing to cancel; the default cancels.
  using LoginAuthRequiredCallback = base::OnceCallback<void(
      bool has_credentials, const std::u16string& username,
      const std::u16string& password)>;
  virtual void CreateLoginDelegate(const net::AuthChallengeInfo& auth_info,
                                   WebContents* web_contents,
                                   bool is_request_for_main_frame,
                                   const GURL& url,
                                   const std::vector<std::pair<std::string, std::string>>&
                                       response_headers,
                                   bool first_auth_attempt,
                                   LoginAuthRequiredCallback callback);

  // A navigation of the frame `frame_tree_node_id` to `url`, whose scheme
  // nothing here loads (mailto:, or an application's own). True when the
  // embedder takes it (the navigation then loads nothing and ends
  // aborted); the default does not. `initiator_document` is the document
  // that started it, when one did.
  virtual bool HandleExternalProtocol(
      const GURL& url,
      int frame_tree_node_id,
      bool has_user_gesture,
      std::optional<GlobalRenderFrameHostId> initiator_document);

  // Whether the embedder shows documents of `mime_type` in a page of its
  // own (the built-in PDF viewer). The default shows none.
  virtual bool HasMimeHandler(const std::string& mime_type);
  // The whole body of a navigation's response of such a type, for the
  // frame `frame_tree_node_id`: the embedder keeps it and answers the URL
  // of the page that shows it; an empty URL fails the navigation.
  virtual GURL TakeMimeHandlerResponse(int frame_tree_node_id, const GURL& url,
                                       const std::string& mime_type,
                                       std::string body);

  // A TLS server at `host_and_port` asks for a client certificate, for a
  // load of `browser_context` (and `web_contents`, null for none). The
  // callback gets the identity to show, or none; the default gives none.
  using ClientCertificateCallback = base::OnceCallback<void(
      std::optional<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>
          certificate_and_key)>;
  virtual void SelectClientCertificate(BrowserContext* browser_context,
                                       WebContents* web_contents,
                                       const std::string& host_and_port,
                                       ClientCertificateCallback callback);

  // Whether the page of `opener` may open the window it asks for
  // (window.open, a link or form with a target); `no_javascript_access`
  // set to true keeps the opener from reaching it. The default refuses.
  // The salt a frame's media device ids are made with (persistent ids:
  // the same for the frame's browser context until it is reset); false
  // when the frame gets none, and its ids are then made fresh each time.
  virtual void GetMediaDeviceIDSalt(
      RenderFrameHost* frame,
      base::OnceCallback<void(bool allowed, const std::string& salt)> callback);
  virtual bool CanCreateWindow(RenderFrameHost* opener,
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
                               bool* no_javascript_access);
  // A window of its opener's site and browser context that the opener may
  // script: whether it may run in the opener's renderer process, where the
  // two reach each other's documents. `opened` has its preferences by
  // now; false gives it a process of its own. The default allows it.
  virtual bool CanShareOpenerRenderer(WebContents* opener,
                                      WebContents* opened);
  // Whether the pages of the site of `effective_url` in `browser_context`
  // share one renderer process (the default: no site does).
  virtual bool ShouldUseProcessPerSite(BrowserContext* browser_context,
                                       const GURL& effective_url);
  // Whether `page` may run in (or start) the shared renderer of such a
  // site: false keeps it in a renderer of its own. The default allows it.
  virtual bool MayShareProcessPerSite(WebContents* page);

  // Adjusts the preferences of a page whenever they are computed.
  virtual void OverrideWebkitPrefs(WebContents* web_contents,
                                   blink::web_pref::WebPreferences* prefs);

  // Told about capture devices and media requests; null for nobody.
  // Null: pages cannot show notifications.
  virtual PlatformNotificationService* GetPlatformNotificationService(
      BrowserContext* browser_context);
  virtual MediaObserver* GetMediaObserver();
  // The embedder's handling of protocol commands; null for the defaults.
  virtual std::unique_ptr<DevToolsManagerDelegate>
  CreateDevToolsManagerDelegate();
  // Null: pages have no HID devices.
  virtual HidDelegate* GetHidDelegate();
  // Null: pages have no USB devices.
  virtual UsbDelegate* GetUsbDelegate();
  // Null: pages have no serial ports.
  virtual SerialDelegate* GetSerialDelegate();
  // Null: pages find no Bluetooth devices.
  virtual BluetoothDelegate* GetBluetoothDelegate();
};

// The current process's browser client, or a default one when the embedder
// set none (tests).
ContentBrowserClient* GetBrowserClient();

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

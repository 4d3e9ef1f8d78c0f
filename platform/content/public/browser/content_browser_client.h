#ifndef CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

#include <map>
#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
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

class BrowserMainParts;
class MediaObserver;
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

  // Adjusts the preferences of a page whenever they are computed.
  virtual void OverrideWebkitPrefs(WebContents* web_contents,
                                   blink::web_pref::WebPreferences* prefs);

  // Told about capture devices and media requests; null for nobody.
  virtual MediaObserver* GetMediaObserver();
};

// The current process's browser client, or a default one when the embedder
// set none (tests).
ContentBrowserClient* GetBrowserClient();

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

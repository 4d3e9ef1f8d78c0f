#ifndef CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_
#define CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/navigation_throttle.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

class FrameTreeNode;

// The URL's text without its fragment: two URLs with the same one differ
// at most in their fragment.
std::string_view SpecWithoutRef(const GURL& url);
class NavigationEntryImpl;
class RenderFrameHostImpl;

// One navigation of a frame: the load of the URL through the loader of its
// scheme, the choice of the frame host that commits it (for a main frame
// going to another site, a new host in a new process), the commit with the
// body's pipe, and the observers' start and finish. Owned by its frame-tree
// node while it is under way.
class NavigationRequest : public NavigationHandle,
                          public network::mojom::URLLoaderClient,
                          public mojo::DataPipeDrainer::Client {
 public:
  struct Params {
    GURL url;
    bool renderer_initiated = false;
    // Replaces the current history entry instead of adding one.
    bool replace = false;
    // A move in the history (back, forward, reload): the entry it lands on.
    int history_index = -1;
    // A move within the frame's document (a fragment, the history API):
    // nothing loads, and the renderer's document stays.
    bool same_document = false;
    // For one of those: how many entries of the document's history it
    // moves (0: to `url` by its fragment).
    int history_offset = 0;
    // What the document is asked for with ("GET" unless a body is posted).
    std::string method = "GET";
    std::optional<std::string> post_data;
    // "Name: value" lines, separated by "\n".
    std::string extra_headers;
    GURL referrer;
    // The frame whose document asked for it (renderer-initiated ones).
    std::optional<GlobalRenderFrameHostId> initiator;
    // The page's user activated it (a click, a key).
    bool has_user_gesture = false;
    // What the document's load asks of the HTTP cache (net/base/load_flags.h).
    int load_flags = 0;
    // A blob: URL's bytes and type, from the renderer that made the blob.
    std::optional<std::string> blob_body;
    std::string blob_mime_type;
    // A data: document shown as if it came from here: its URL, base for
    // relative URLs and origin (the embedder's loadURL option).
    GURL base_url_for_data_url;
  };

  NavigationRequest(FrameTreeNode* frame_tree_node, Params params);
  NavigationRequest(const NavigationRequest&) = delete;
  NavigationRequest& operator=(const NavigationRequest&) = delete;
  // One that ends without having finished counts as aborted.
  ~NavigationRequest() override;

  // Tells the observers and starts the load; may finish (and so destroy
  // this) before returning.
  void Start();
  // The renderer put the document in place.
  void DidCommit(RenderFrameHostImpl* frame_host);
  // A same-document move: tells the observers of its start, has the
  // renderer make it unless the renderer made it already, commits it and
  // tells the observers of its finish.
  void RunWithinDocument();

  RenderFrameHostImpl* committing_frame_host() const {
    return committing_frame_host_;
  }
  const Params& params() const { return params_; }
  bool waiting_for_response() const { return state_ == State::kLoading; }
  bool has_response() const { return state_ >= State::kCommitting; }

  // NavigationHandle:
  int64_t GetNavigationId() const override;
  const GURL& GetURL() const override;
  // The URL the new document has: the base URL of a data: document loaded
  // with one, else the one loaded.
  const GURL& DocumentURL() const;
  // The document comes from an active service worker, in the renderer.
  bool via_service_worker() const { return via_service_worker_; }
  int GetFrameTreeNodeId() const override;
  bool IsInMainFrame() const override;
  bool IsInPrimaryMainFrame() const override;
  bool IsSameDocument() const override;
  bool IsRendererInitiated() const override;
  bool HasCommitted() const override;
  int GetNetErrorCode() const override;
  RenderFrameHost* GetRenderFrameHost() const override;
  WebContents* GetWebContents() const override;
  std::optional<GlobalRenderFrameHostId> GetInitiatorFrameId() const override;

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;
  // mojo::DataPipeDrainer::Client (a body read whole for the embedder's
  // viewer of its type):
  void OnDataAvailable(const void* data, size_t num_bytes) override;
  void OnDataComplete() override;

 private:
  enum class State { kCreated, kLoading, kCommitting, kFinished };

  // The loader of the URL's scheme; false (with `*net_error` set) when
  // there is none.
  bool StartLoader(int* net_error);
  // Picks (and if needed makes) the host that commits, and sends the
  // commit.
  void Commit(network::mojom::URLResponseHeadPtr head,
              mojo::ScopedDataPipeConsumerHandle body);
  // Asks every throttle at one checkpoint; false when one cancelled (the
  // navigation then failed as aborted, or this is gone).
  bool RunThrottles(NavigationThrottle::ThrottleAction (
      NavigationThrottle::*check)());
  // Finishes without a new document; destroys this.
  void Fail(int net_error);
  // Tells the observers and leaves the node; destroys this.
  void Finish();

  FrameTreeNode* const frame_tree_node_;
  Params params_;
  const int64_t navigation_id_;
  State state_ = State::kCreated;
  int net_error_ = 0;
  bool committed_ = false;

  std::vector<std::unique_ptr<NavigationThrottle>> throttles_;
  // A response the embedder shows in its own page, while its body is read.
  std::unique_ptr<mojo::DataPipeDrainer> handler_drainer_;
  std::string handler_body_;
  std::string handler_mime_type_;
  bool handler_body_done_ = false;
  bool handler_load_done_ = false;
  void MaybeHandOverToMimeHandler();
  mojo::Remote<network::mojom::URLLoader> loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> client_receiver_{this};
  // A host of another process for a main frame going to another site,
  // until it commits.
  std::unique_ptr<RenderFrameHostImpl> speculative_frame_host_;
  RenderFrameHostImpl* committing_frame_host_ = nullptr;
  bool via_service_worker_ = false;
  base::WeakPtrFactory<NavigationRequest> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_NAVIGATION_REQUEST_H_

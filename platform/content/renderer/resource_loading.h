#ifndef CONTENT_RENDERER_RESOURCE_LOADING_H_
#define CONTENT_RENDERER_RESOURCE_LOADING_H_

#include <cstdint>
#include <map>
#include <memory>

#include "base/memory/weak_ptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

// A frame's subresource loads, through the URL loader factory the browser
// gave its document: the renderer opens no file itself. Each load's body
// is read whole, then handed to its client from a task of its own.
class FrameResourceFetcher : public blink::ResourceFetcher {
 public:
  FrameResourceFetcher();
  FrameResourceFetcher(const FrameResourceFetcher&) = delete;
  FrameResourceFetcher& operator=(const FrameResourceFetcher&) = delete;
  // Loads still under way are dropped (their clients hear nothing more).
  ~FrameResourceFetcher() override;

  void SetFactory(
      mojo::PendingRemote<network::mojom::URLLoaderFactory> factory);

  // blink::ResourceFetcher:
  std::unique_ptr<blink::FetchHandle> Fetch(
      const blink::ResourceRequest& request,
      blink::FetchClient* client) override;
  std::unique_ptr<blink::WebSocketChannel> ConnectWebSocket(
      const GURL& url,
      const std::vector<std::string>& protocols,
      blink::WebSocketChannelClient* client) override;

 private:
  class Load;
  class Handle;

  // The load ended (delivered or cancelled): it goes after the current
  // dispatch.
  void Done(uint64_t id);

  mojo::Remote<network::mojom::URLLoaderFactory> factory_;
  std::map<uint64_t, std::unique_ptr<Load>> loads_;
  uint64_t next_id_ = 1;
  base::WeakPtrFactory<FrameResourceFetcher> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_RENDERER_RESOURCE_LOADING_H_

#ifndef CONTENT_RENDERER_RESOURCE_LOADING_H_
#define CONTENT_RENDERER_RESOURCE_LOADING_H_

#include <map>
#include <memory>

#include "base/functional/callback.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

// A frame's subresource loads, through the URL loader factory the browser
// gave its document: the renderer opens no file itself.
class FrameResourceFetcher : public blink::ResourceFetcher {
 public:
  FrameResourceFetcher();
  FrameResourceFetcher(const FrameResourceFetcher&) = delete;
  FrameResourceFetcher& operator=(const FrameResourceFetcher&) = delete;
  // Loads still under way are dropped (their callbacks never run).
  ~FrameResourceFetcher() override;

  void SetFactory(
      mojo::PendingRemote<network::mojom::URLLoaderFactory> factory);

  // blink::ResourceFetcher:
  void Fetch(const GURL& url,
             network::mojom::RequestDestination destination,
             Callback callback) override;
  blink::FetchedResource FetchSynchronously(
      const GURL& url,
      network::mojom::RequestDestination destination) override;

 private:
  class Load;

  void Done(Load* load);

  mojo::Remote<network::mojom::URLLoaderFactory> factory_;
  std::map<Load*, std::unique_ptr<Load>> loads_;
};

// Reads a whole body from `body`, blocking; false when the pipe broke
// (never for a producer that simply closed at the end).
bool ReadWholeBody(mojo::ScopedDataPipeConsumerHandle body,
                   std::string* contents);

}  // namespace content

#endif  // CONTENT_RENDERER_RESOURCE_LOADING_H_

#ifndef BLINK_RENDERER_BINDINGS_CORE_CUSTOM_FETCH_LOAD_H_
#define BLINK_RENDERER_BINDINGS_CORE_CUSTOM_FETCH_LOAD_H_

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

// One fetch() in flight, of a window or of a worker. Its promise settles
// with the response as soon as the response's body starts (or the load
// ends), and the body goes on arriving into the response (and its clones)
// until the load ends. Its keeper (the window or the worker) owns it and
// drops it (cancelling the load) when it goes.
class FetchLoad final : public ScriptLoad, public FetchClient, public BodyFeed {
 public:
  // Whether a URL is of the fetching script's own origin.
  using SameOriginTest = std::function<bool(const GURL&)>;
  // Takes the load back from its keeper, deleting it.
  using Release = std::function<void(FetchLoad*)>;

  // In the current context, whose promise `resolver` is.
  FetchLoad(v8::Isolate* isolate, v8::Local<v8::Promise::Resolver> resolver,
            scoped_refptr<Request> request, SameOriginTest same_origin,
            Release release);
  FetchLoad(const FetchLoad&) = delete;
  FetchLoad& operator=(const FetchLoad&) = delete;
  ~FetchLoad() override;

  // `load` is what the network is asked for `request`.
  void Start(ResourceFetcher* fetcher, ResourceRequest load);

  // FetchClient:
  void DidReceiveResponse(const ResourceResponse& response) override;
  void DidReceiveData(std::string_view data) override;
  void DidFinishLoading(int net_error) override;

  // BodyFeed:
  void AddClone(scoped_refptr<Response> clone) override;
  void Cancel(FetchBody* body) override;

 private:
  bool SameOrigin(const GURL& url) const;
  // Settles the promise with the response the load has given: refused by
  // the request's modes, or a response whose body follows.
  void Respond();
  // The load failed, or the request's modes refused its response.
  void Reject();
  // The load ended: every body still arriving ends with it.
  void EndBodies(int net_error);
  void Remove(FetchBody* body);
  // Nobody reads the body any more: the load stops.
  void StopIfUnwanted();
  void Aborted();
  // Deletes this.
  void Done();

  v8::Isolate* const isolate_;
  v8::Global<v8::Context> context_;
  v8::Global<v8::Promise::Resolver> resolver_;
  scoped_refptr<Request> request_;
  const SameOriginTest same_origin_;
  const Release release_;
  std::unique_ptr<FetchHandle> handle_;
  ResourceResponse response_;
  bool responded_ = false;
  bool streaming_ = false;
  // The bodies the load feeds: the response and its clones.
  std::vector<scoped_refptr<Response>> sinks_;
  base::WeakPtrFactory<FetchLoad> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CUSTOM_FETCH_LOAD_H_

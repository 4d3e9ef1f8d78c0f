/*
 * Loads one body whole over a fetcher's streamed calls. Start asks the fetcher for a load and
 * keeps its handle, the response and data calls gather into one result, and Finish is the single
 * exit that hands this over. A callback that is not null means a load is running, so Finish and
 * the data call check it first.
 */
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/platform/network/web_socket_channel.h"
#include "net/base/net_errors.h"

namespace blink {

// The fake fetcher starts its log lines with these names, so tests compare against them.
const char* RequestDestinationName(RequestDestination destination) {
  switch (destination) {
    case RequestDestination::kEmpty:
      return "empty";
    case RequestDestination::kDocument:
      return "document";
    case RequestDestination::kIframe:
      return "iframe";
    case RequestDestination::kScript:
      return "script";
    case RequestDestination::kStyle:
      return "style";
    case RequestDestination::kImage:
      return "image";
    case RequestDestination::kFont:
      return "font";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new one is not handled.
  return "empty";
}

BufferedResourceLoader::BufferedResourceLoader(size_t max_bytes)
    : max_bytes_(max_bytes) {}

BufferedResourceLoader::~BufferedResourceLoader() = default;

void BufferedResourceLoader::Start(ResourceFetcher* fetcher,
                                   const ResourceRequest& request,
                                   Callback callback) {
  // Drops a Finish still queued by an earlier Start without a fetcher, which would otherwise end
  // the new load.
  weak_factory_.InvalidateWeakPtrs();
  handle_.reset();
  result_ = FetchResult();
  // Set in advance so that a load failing before any response still reports the URL it asked for.
  result_.response.url = request.url;
  callback_ = std::move(callback);
  if (fetcher) {
    handle_ = fetcher->Fetch(request, this);
    return;
  }
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&BufferedResourceLoader::Finish,
                                weak_factory_.GetWeakPtr(),
                                static_cast<int>(net::ERR_NOT_IMPLEMENTED)));
}

void BufferedResourceLoader::DidReceiveResponse(
    const ResourceResponse& response) {
  result_.response = response;
  // A declared length past the limit reserves nothing, and the sign test keeps -1 (not known) from
  // turning into a huge unsigned number.
  if (response.content_length > 0 &&
      static_cast<uint64_t>(response.content_length) <= max_bytes_)
    result_.body.reserve(static_cast<size_t>(response.content_length));
}

void BufferedResourceLoader::DidReceiveData(std::string_view data) {
  if (callback_.is_null())
    return;
  // The body never exceeds max_bytes_, so the subtraction cannot wrap. With a limit of 5 and
  // chunks of 3, the second chunk finds 2 bytes left and ends the load.
  if (data.size() > max_bytes_ - result_.body.size()) {
    Finish(net::ERR_INSUFFICIENT_RESOURCES);
    return;
  }
  result_.body.append(data);
}

void BufferedResourceLoader::DidFinishLoading(int net_error) {
  Finish(net_error);
}

void BufferedResourceLoader::Finish(int net_error) {
  if (callback_.is_null())
    return;
  // The callback may delete this loader: nothing is touched after it.
  handle_.reset();
  weak_factory_.InvalidateWeakPtrs();
  FetchResult result = std::move(result_);
  result_ = FetchResult();
  result.net_error = net_error;
  if (net_error != net::OK)
    result.body.clear();
  // Moved out first, so the loader already counts as idle and the callback may call Start again.
  Callback callback = std::move(callback_);
  std::move(callback).Run(std::move(result));
}

// The default for fetchers without a network. It is defined here because destroying the returned
// pointer needs the complete WebSocketChannel type, which the header only declares.
std::unique_ptr<WebSocketChannel> ResourceFetcher::ConnectWebSocket(
    const GURL& url,
    const std::vector<std::string>& protocols,
    WebSocketChannelClient* client) {
  return nullptr;
}

}  // namespace blink

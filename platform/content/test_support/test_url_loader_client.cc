/*
 * Plays the receiving side of a URL load in tests. The loader's calls arrive through the bound
 * pipe and fill in the head, redirects and status, while a drainer collects the body from a
 * separate data pipe. RunUntilComplete() pumps the current thread's loop until both have finished.
 */
#include "content/test_support/test_url_loader_client.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/run_loop.h"
#include "base/time/time.h"

namespace content {

network::mojom::URLRequestPtr MakeURLRequest(const GURL& url,
                                             std::optional<std::string> range) {
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->url = url.spec();
  request->method = "GET";
  if (range) {
    auto header = std::make_unique<network::mojom::HttpHeader>();
    header->name = "Range";
    header->value = *range;
    request->headers.push_back(std::move(header));
  }
  return request;
}

TestURLLoaderClient::TestURLLoaderClient() = default;
TestURLLoaderClient::~TestURLLoaderClient() = default;

mojo::PendingRemote<network::mojom::URLLoaderClient>
TestURLLoaderClient::BindNewPipe() {
  return receiver_.BindNewPipeAndPassRemote();
}

// The status and the body travel separately, so the status may come first. A load that failed
// before any head, or whose head came without a body pipe, is done as soon as the status is there;
// otherwise the end of the body is needed too.
bool TestURLLoaderClient::Done() const {
  return status_ && (!head_ || body_ended_ || !drainer_);
}

bool TestURLLoaderClient::RunUntilComplete() {
  const base::TimeTicks deadline = base::TimeTicks::Now() + base::Seconds(30);
  while (!Done() && base::TimeTicks::Now() < deadline) {
    // A RunLoop can run only once, so each pass makes a new one and quits it after 5 ms to look at
    // Done() and the deadline again.
    base::RunLoop loop;
    base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE, loop.QuitClosure(), base::Milliseconds(5));
    loop.Run();
  }
  // Asks again instead of reporting a timeout, so a load that finished during the last pass still
  // counts.
  return Done();
}

void TestURLLoaderClient::OnReceiveResponse(
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body) {
  head_ = std::move(head);
  if (!body.is_valid())
    return;
  drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
}

void TestURLLoaderClient::OnDataAvailable(const void* data, size_t num_bytes) {
  body_.append(static_cast<const char*>(data), num_bytes);
}

void TestURLLoaderClient::OnDataComplete() {
  body_ended_ = true;
}

void TestURLLoaderClient::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  status_ = std::move(status);
}

void TestURLLoaderClient::OnReceiveRedirect(
    network::mojom::URLRedirectInfoPtr info,
    network::mojom::URLResponseHeadPtr head) {
  redirects_.push_back(std::move(info));
  // The pointer is not owned, so the loader must outlive any redirect that can still arrive.
  // Without a loader, or with following turned off, the redirect is only recorded.
  if (loader_ && follow_redirects_)
    loader_->FollowRedirect({}, {});
}

}  // namespace content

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

bool TestURLLoaderClient::Done() const {
  return status_ && (!head_ || body_ended_ || !watcher_);
}

bool TestURLLoaderClient::RunUntilComplete() {
  const base::TimeTicks deadline = base::TimeTicks::Now() + base::Seconds(30);
  while (!Done() && base::TimeTicks::Now() < deadline) {
    base::RunLoop loop;
    base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE, loop.QuitClosure(), base::Milliseconds(5));
    loop.Run();
  }
  return Done();
}

void TestURLLoaderClient::OnReceiveResponse(
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body) {
  head_ = std::move(head);
  if (!body.is_valid())
    return;
  body_pipe_ = std::move(body);
  watcher_ = std::make_unique<mojo::SimpleWatcher>(
      FROM_HERE, mojo::SimpleWatcher::ArmingPolicy::AUTOMATIC);
  watcher_->Watch(body_pipe_.get(),
                  MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
                  base::BindRepeating(
                      [](TestURLLoaderClient* client, MojoResult) {
                        client->ReadBody();
                      },
                      this));
}

void TestURLLoaderClient::ReadBody() {
  for (;;) {
    char buffer[8192];
    uint32_t num_bytes = sizeof(buffer);
    const MojoResult result = body_pipe_->ReadData(buffer, &num_bytes,
                                                   MOJO_READ_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_SHOULD_WAIT)
      return;
    if (result != MOJO_RESULT_OK) {
      body_ended_ = true;
      watcher_->Cancel();
      return;
    }
    body_.append(buffer, num_bytes);
  }
}

void TestURLLoaderClient::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  status_ = std::move(status);
}

}  // namespace content

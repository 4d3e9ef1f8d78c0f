#include "content/renderer/resource_loading.h"

#include <poll.h>

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/system/lib/message_transport.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "net/base/net_errors.h"

namespace content {

namespace {

network::mojom::URLRequestPtr MakeRequest(
    const GURL& url,
    network::mojom::RequestDestination destination) {
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->url = url.spec();
  request->method = "GET";
  request->destination = destination;
  return request;
}

// Takes what a loader client is told.
class Collector : public network::mojom::URLLoaderClient {
 public:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override {
    got_response = true;
    if (head)
      resource.mime_type = head->mime_type;
    this->body = std::move(body);
  }
  void OnComplete(
      network::mojom::URLLoaderCompletionStatusPtr status) override {
    completed = true;
    resource.error = status->error_code;
  }

  blink::FetchedResource resource;
  mojo::ScopedDataPipeConsumerHandle body;
  bool got_response = false;
  bool completed = false;
};

}  // namespace

bool ReadWholeBody(mojo::ScopedDataPipeConsumerHandle body,
                   std::string* contents) {
  for (;;) {
    char buffer[16384];
    uint32_t num_bytes = sizeof(buffer);
    const MojoResult result =
        body->ReadData(buffer, &num_bytes, MOJO_READ_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_OK) {
      contents->append(buffer, num_bytes);
      continue;
    }
    if (result == MOJO_RESULT_FAILED_PRECONDITION)
      return true;
    if (result != MOJO_RESULT_SHOULD_WAIT)
      return false;
    mojo::internal::WaitForDescriptor(body.get().value(), POLLIN);
  }
}

// One asynchronous load: the client end on this thread, the body read as
// it comes.
class FrameResourceFetcher::Load : public network::mojom::URLLoaderClient,
                                   public mojo::DataPipeDrainer::Client {
 public:
  Load(FrameResourceFetcher* owner, Callback callback)
      : owner_(owner), callback_(std::move(callback)) {}

  mojo::PendingRemote<network::mojom::URLLoaderClient> BindClient() {
    auto remote = receiver_.BindNewPipeAndPassRemote();
    // A loader gone before completing fails the load.
    receiver_.set_disconnect_handler(base::BindOnce(
        [](Load* load) {
          if (!load->completed_) {
            load->collector_.resource.error = net::ERR_FAILED;
            load->completed_ = true;
            load->body_done_ = true;
            load->MaybeDone();
          }
        },
        base::Unretained(this)));
    return remote;
  }
  mojo::PendingReceiver<network::mojom::URLLoader> BindLoader() {
    return loader_.BindNewPipeAndPassReceiver();
  }

  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override {
    collector_.OnReceiveResponse(std::move(head), mojo::ScopedDataPipeConsumerHandle());
    if (!body.is_valid()) {
      body_done_ = true;
      return;
    }
    drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
  }

  void OnComplete(
      network::mojom::URLLoaderCompletionStatusPtr status) override {
    completed_ = true;
    collector_.resource.error = status->error_code;
    if (status->error_code != net::OK)
      body_done_ = true;
    MaybeDone();
  }

 private:
  // mojo::DataPipeDrainer::Client:
  void OnDataAvailable(const void* data, size_t num_bytes) override {
    collector_.resource.body.append(static_cast<const char*>(data), num_bytes);
  }
  void OnDataComplete() override {
    body_done_ = true;
    MaybeDone();
  }

  void MaybeDone() {
    if (!completed_ || !body_done_ || !callback_)
      return;
    // Not from inside a dispatch of this load's own ends.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(std::move(callback_),
                                  std::move(collector_.resource)));
    owner_->Done(this);
  }

  FrameResourceFetcher* const owner_;
  Callback callback_;
  mojo::Receiver<network::mojom::URLLoaderClient> receiver_{this};
  mojo::Remote<network::mojom::URLLoader> loader_;
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  Collector collector_;
  bool completed_ = false;
  bool body_done_ = false;
};

FrameResourceFetcher::FrameResourceFetcher() = default;
FrameResourceFetcher::~FrameResourceFetcher() = default;

void FrameResourceFetcher::SetFactory(
    mojo::PendingRemote<network::mojom::URLLoaderFactory> factory) {
  factory_.reset();
  loads_.clear();
  if (factory.is_valid())
    factory_.Bind(std::move(factory));
}

void FrameResourceFetcher::Fetch(const GURL& url,
                                 network::mojom::RequestDestination destination,
                                 Callback callback) {
  if (!factory_.is_bound() || !url.is_valid()) {
    blink::FetchedResource failed;
    failed.error = url.is_valid() ? net::ERR_FAILED : net::ERR_INVALID_URL;
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(std::move(callback), std::move(failed)));
    return;
  }
  auto load = std::make_unique<Load>(this, std::move(callback));
  factory_->CreateLoaderAndStart(load->BindLoader(), 0, 0,
                                 MakeRequest(url, destination),
                                 load->BindClient());
  Load* raw = load.get();
  loads_[raw] = std::move(load);
}

void FrameResourceFetcher::Done(Load* load) {
  auto it = loads_.find(load);
  if (it == loads_.end())
    return;
  // Destroyed after the current dispatch.
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(
      FROM_HERE, std::move(it->second));
  loads_.erase(it);
}

blink::FetchedResource FrameResourceFetcher::FetchSynchronously(
    const GURL& url,
    network::mojom::RequestDestination destination) {
  blink::FetchedResource failed;
  failed.error = net::ERR_FAILED;
  if (!factory_.is_bound())
    return failed;
  if (!url.is_valid()) {
    failed.error = net::ERR_INVALID_URL;
    return failed;
  }
  // The client end is read here, by hand, so that nothing else of the
  // thread runs while the parser waits.
  mojo::MessagePipe client_pipe;
  mojo::MessagePipe loader_pipe;
  factory_->CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader>(
          std::move(loader_pipe.handle1)),
      0, 0, MakeRequest(url, destination),
      mojo::PendingRemote<network::mojom::URLLoaderClient>(
          std::move(client_pipe.handle1), 0));
  Collector collector;
  network::mojom::URLLoaderClientStub stub;
  stub.set_sink(&collector);
  while (!collector.completed) {
    std::vector<uint8_t> bytes;
    std::vector<mojo::ScopedHandle> handles;
    const MojoResult result =
        mojo::ReadMessageRaw(client_pipe.handle0.get(), &bytes, &handles);
    if (result == MOJO_RESULT_SHOULD_WAIT) {
      mojo::internal::WaitForDescriptor(client_pipe.handle0.get().value(),
                                        POLLIN);
      continue;
    }
    if (result != MOJO_RESULT_OK)
      return failed;
    std::string error;
    mojo::Message message = mojo::Message::CreateFromReceivedData(
        std::move(bytes), std::move(handles), &error);
    if (message.IsNull())
      return failed;
    mojo::internal::ValidationContext context(
        message.payload(), message.payload_num_bytes(),
        message.handles().size(), &message,
        network::mojom::URLLoaderClient::Name_);
    if (!network::mojom::URLLoaderClient::ValidateRequest_(&message,
                                                            &context) ||
        !stub.Accept(&message)) {
      return failed;
    }
    if (collector.body.is_valid() &&
        !ReadWholeBody(std::move(collector.body), &collector.resource.body)) {
      return failed;
    }
  }
  return std::move(collector.resource);
}

}  // namespace content

#include "content/browser/loader/data_url_loader_factory.h"

#include <memory>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "net/base/data_url.h"
#include "net/base/net_errors.h"
#include "url/gurl.h"

namespace content {

namespace {

// The decoded body, as a data source.
class StringDataSource : public mojo::DataPipeProducer::DataSource {
 public:
  explicit StringDataSource(std::string data) : data_(std::move(data)) {}

  uint64_t GetLength() const override { return data_.size(); }
  ReadResult Read(uint64_t offset, base::span<char> buffer) override {
    ReadResult result;
    if (offset >= data_.size())
      return result;
    result.bytes_read = data_.copy(buffer.data(), buffer.size(), offset);
    return result;
  }

 private:
  const std::string data_;
};

// Streams one body, then completes; owns itself meanwhile.
class DataURLLoader {
 public:
  static void Start(std::string data,
                    mojo::PendingRemote<network::mojom::URLLoaderClient>
                        client,
                    mojo::ScopedDataPipeProducerHandle producer) {
    auto* loader =
        new DataURLLoader(std::move(client), std::move(producer), data.size());
    loader->producer_.Write(
        std::make_unique<StringDataSource>(std::move(data)),
        base::BindOnce(&DataURLLoader::OnWritten, base::Unretained(loader)));
  }

 private:
  DataURLLoader(mojo::PendingRemote<network::mojom::URLLoaderClient> client,
                mojo::ScopedDataPipeProducerHandle producer,
                size_t size)
      : client_(std::move(client)),
        producer_(std::move(producer)),
        size_(size) {}

  void OnWritten(MojoResult result) {
    auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
    status->error_code = result == MOJO_RESULT_OK ? net::OK : net::ERR_FAILED;
    if (result == MOJO_RESULT_OK) {
      status->encoded_data_length = static_cast<int64_t>(size_);
      status->encoded_body_length = status->encoded_data_length;
      status->decoded_body_length = status->encoded_data_length;
    }
    client_->OnComplete(std::move(status));
    delete this;
  }

  mojo::Remote<network::mojom::URLLoaderClient> client_;
  mojo::DataPipeProducer producer_;
  const size_t size_;
};

class DataURLLoaderFactory : public SelfDeletingURLLoaderFactory {
 public:
  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    std::string mime_type;
    std::string charset;
    std::string data;
    if (!net::DataURL::Parse(GURL(request->url), &mime_type, &charset,
                             &data)) {
      CompleteWithError(std::move(client), net::ERR_INVALID_URL);
      return;
    }
    mojo::ScopedDataPipeProducerHandle producer;
    mojo::ScopedDataPipeConsumerHandle consumer;
    if (mojo::CreateDataPipe(65536, producer, consumer) != MOJO_RESULT_OK) {
      CompleteWithError(std::move(client), net::ERR_INSUFFICIENT_RESOURCES);
      return;
    }
    network::mojom::URLResponseHeadPtr head = NewResponseHead(std::nullopt);
    head->mime_type = mime_type;
    head->charset = charset;
    head->content_length = static_cast<int64_t>(data.size());
    mojo::Remote<network::mojom::URLLoaderClient> remote(std::move(client));
    remote->OnReceiveResponse(std::move(head), std::move(consumer));
    DataURLLoader::Start(std::move(data), remote.Unbind(), std::move(producer));
  }
};

}  // namespace

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateDataURLLoaderFactory() {
  return SelfDeletingURLLoaderFactory::Create<DataURLLoaderFactory>();
}

}  // namespace content

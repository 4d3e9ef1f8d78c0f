/*
 * Relays one load between two pairs of pipes: url_loader_ and client_ face the requester,
 * target_loader_ and target_client_ face the URL being fetched. Start creates the object and posts
 * Fetch; from then on the target's callbacks drive it. Errors, completion and a closed pipe all
 * end in NotifyComplete, which reports the result and deletes the object, so no member may be
 * touched after calling it.
 */
#include "shell/browser/net/url_pipe_loader.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/storage_partition.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "net/base/net_errors.h"

namespace kestrune {

// static
void URLPipeLoader::Start(
    base::WeakPtr<content::StoragePartition> partition,
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  auto* self = new URLPipeLoader(std::move(loader), std::move(client));
  // The weak pointer covers a requester that disconnects before the task runs: the loader is then
  // already deleted and Fetch is skipped.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&URLPipeLoader::Fetch, self->weak_factory_.GetWeakPtr(),
                     std::move(partition), std::move(request)));
}

URLPipeLoader::URLPipeLoader(
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client)
    : client_(std::move(client)) {
  // A receiver accepts a disconnect handler only once bound. Unretained holds because the receiver
  // is a member, so its handler dies with the loader.
  url_loader_.Bind(std::move(loader));
  // The page giving up cancels the fetch.
  url_loader_.set_disconnect_handler(base::BindOnce(
      &URLPipeLoader::NotifyComplete, base::Unretained(this), net::ERR_FAILED));
}

URLPipeLoader::~URLPipeLoader() = default;

void URLPipeLoader::Fetch(base::WeakPtr<content::StoragePartition> partition,
                          network::mojom::URLRequestPtr request) {
  // The session may have gone away between Start and this task; a null partition then ends the
  // load with ERR_FAILED.
  network::mojom::URLLoaderFactory* factory =
      partition ? partition->GetURLLoaderFactoryForBrowserProcess() : nullptr;
  if (!factory) {
    NotifyComplete(net::ERR_FAILED);
    return;
  }
  factory->CreateLoaderAndStart(target_loader_.BindNewPipeAndPassReceiver(), 0,
                                0, std::move(request),
                                target_client_.BindNewPipeAndPassRemote());
  target_client_.set_disconnect_handler(base::BindOnce(
      &URLPipeLoader::NotifyComplete, base::Unretained(this), net::ERR_FAILED));
}

void URLPipeLoader::OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                                      network::mojom::URLResponseHeadPtr head) {
  // Followed here: the page sees the final response only.
  target_loader_->FollowRedirect({}, {});
}

void URLPipeLoader::OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                                      mojo::ScopedDataPipeConsumerHandle body) {
  responded_ = true;
  const int status = head->http_status_code;
  // A status of 0 counts as no HTTP status and passes. So 0 and 204 go on to the client with their
  // body, while 304 and 404 take this branch.
  if (status != 0 && (status < 200 || status > 299)) {
    // An error status is the load's failure: its head, but no body.
    mojo::ScopedDataPipeProducerHandle producer;
    mojo::ScopedDataPipeConsumerHandle consumer;
    // The producer is a local that closes on return, so the client finds an empty body that has
    // already ended.
    if (mojo::CreateDataPipe(nullptr, producer, consumer) != MOJO_RESULT_OK) {
      NotifyComplete(net::ERR_INSUFFICIENT_RESOURCES);
      return;
    }
    client_->OnReceiveResponse(std::move(head), std::move(consumer));
    // This deletes the loader and with it target_client_, so the target's own later OnComplete is
    // not delivered as a second completion.
    NotifyComplete(net::ERR_HTTP_RESPONSE_CODE_FAILURE);
    return;
  }
  client_->OnReceiveResponse(std::move(head), std::move(body));
}

void URLPipeLoader::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  // Only the error code is taken over; NotifyComplete builds a new status around it.
  NotifyComplete(status->error_code);
}

void URLPipeLoader::NotifyComplete(int net_error) {
  auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
  status->error_code = net_error;
  if (client_.is_bound())
    client_->OnComplete(std::move(status));
  delete this;
}

}  // namespace kestrune

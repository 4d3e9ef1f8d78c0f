/*
 * Starts a GET on construction, gathers the body in memory and passes it to the callback. The
 * loader's final status and the end of the body pipe can come in either order, so each sets its
 * own flag and MaybeEnd() waits for both. A disconnect before the status skips that wait and fails
 * the load at once.
 */
#include "content/public/browser/whole_body_load.h"

#include "net/base/net_errors.h"

namespace content {

WholeBodyLoad::WholeBodyLoad(network::mojom::URLLoaderFactory* factory,
                             const GURL& url, size_t max_bytes, Done done)
    : max_bytes_(max_bytes), done_(std::move(done)) {
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->url = url.spec();
  request->method = "GET";
  request->mode = network::mojom::RequestMode::kNoCors;
  request->credentials_mode = network::mojom::CredentialsMode::kInclude;
  factory->CreateLoaderAndStart(loader_.BindNewPipeAndPassReceiver(), 0, 0,
                                std::move(request),
                                receiver_.BindNewPipeAndPassRemote());
  // A loader that goes before completing fails the load; after its
  // completion the body may still be draining.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](WholeBodyLoad* self) {
        if (!self->net_done_) self->End(false);
      },
      base::Unretained(this)));
}

WholeBodyLoad::~WholeBodyLoad() = default;

void WholeBodyLoad::OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                                      mojo::ScopedDataPipeConsumerHandle body) {
  // Status 0, a response without an HTTP status, passes like 200 to 299; 404 fails.
  ok_ = head->http_status_code == 0 ||
        (head->http_status_code >= 200 && head->http_status_code < 300);
  mime_type_ = head->mime_type;
  if (body.is_valid())
    drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
  else
    body_done_ = true;
}

void WholeBodyLoad::OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                                      network::mojom::URLResponseHeadPtr head) {
  loader_->FollowRedirect({}, {});
}

void WholeBodyLoad::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  net_done_ = true;
  ok_ = ok_ && status->error_code == net::OK;
  MaybeEnd();
}

void WholeBodyLoad::OnDataAvailable(const void* data, size_t num_bytes) {
  // A chunk that would pass the limit is dropped whole: with a limit of 10 and 8 bytes held, 5
  // more are refused. Draining goes on, and ok_ stays false because OnComplete() only ANDs into
  // it.
  if (body_.size() + num_bytes > max_bytes_) {
    ok_ = false;
    return;
  }
  body_.append(static_cast<const char*>(data), num_bytes);
}

void WholeBodyLoad::OnDataComplete() {
  body_done_ = true;
  MaybeEnd();
}

void WholeBodyLoad::MaybeEnd() {
  if (net_done_ && body_done_) End(ok_);
}

void WholeBodyLoad::End(bool ok) {
  if (!done_) return;
  // Both pipes close before the callback runs, since it may delete this object; no member is
  // touched after it.
  receiver_.reset();
  loader_.reset();
  std::move(done_).Run(ok, std::move(body_), mime_type_);
}

}  // namespace content

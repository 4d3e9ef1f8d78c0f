/*
 * Turns the page engine's resource requests into URL loader calls and feeds the results back.
 * Fetch files a Load under a fresh id, starts it through the factory and returns a Handle whose
 * destruction cancels it. The Load collects the response, the body and the completion status, then
 * calls its client from posted tasks: once at the end through Deliver, or piece by piece through
 * Flush when streaming. Finishing and cancelling both lead to Done, which silences the Load and
 * deletes it from a later task, as one of its methods may still be on the stack.
 */
#include "content/renderer/resource_loading.h"

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "content/renderer/devtools/network_instrumentation.h"
#include "content/renderer/web_socket_channel_impl.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"

namespace content {

namespace {

network::mojom::URLRequestPtr MakeRequest(const blink::ResourceRequest& request) {
  auto mojo_request = std::make_unique<network::mojom::URLRequest>();
  mojo_request->url = request.url.spec();
  mojo_request->method = request.method;
  // This cast and those for mode, credentials and redirect copy the bare number, so the paired
  // enums must keep the same values; reordering one side would silently change requests.
  mojo_request->destination =
      static_cast<network::mojom::RequestDestination>(request.destination);
  for (const auto& [name, value] : request.headers)
    mojo_request->headers.push_back(network::MakeHttpHeader(name, value));
  // An empty body is left unset, so it looks the same as no body at all.
  if (!request.body.empty()) {
    mojo_request->body =
        std::vector<uint8_t>(request.body.begin(), request.body.end());
  }
  mojo_request->mode = static_cast<network::mojom::RequestMode>(request.mode);
  mojo_request->credentials_mode =
      static_cast<network::mojom::CredentialsMode>(request.credentials);
  mojo_request->redirect_mode =
      static_cast<network::mojom::RedirectMode>(request.redirect);
  switch (request.cache) {
    case blink::CacheMode::kDefault: break;
    case blink::CacheMode::kNoStore: mojo_request->load_flags = net::LOAD_DISABLE_CACHE; break;
    case blink::CacheMode::kReload: mojo_request->load_flags = net::LOAD_BYPASS_CACHE; break;
    case blink::CacheMode::kNoCache: mojo_request->load_flags = net::LOAD_VALIDATE_CACHE; break;
    case blink::CacheMode::kForceCache:
      mojo_request->load_flags = net::LOAD_SKIP_CACHE_VALIDATION;
      break;
    // Differs from kForceCache by LOAD_ONLY_FROM_CACHE: a missing entry fails the load instead of
    // going to the network.
    case blink::CacheMode::kOnlyIfCached:
      mojo_request->load_flags = net::LOAD_ONLY_FROM_CACHE | net::LOAD_SKIP_CACHE_VALIDATION;
      break;
  }
  if (request.referrer.is_valid())
    mojo_request->referrer = request.referrer.spec();
  mojo_request->referrer_policy = request.referrer_policy;
  // Only a hint: the browser's factory puts the frame's own origin here.
  mojo_request->request_initiator = request.initiator.Serialize();
  return mojo_request;
}

}  // namespace

// One load: the client end on this thread, the body read as it comes and
// handed over once the load completed.
class FrameResourceFetcher::Load : public network::mojom::URLLoaderClient,
                                   public mojo::DataPipeDrainer::Client {
 public:
  // The client is held as a bare pointer, so whoever owns it must drop the Handle before the
  // client goes.
  Load(FrameResourceFetcher* owner, uint64_t id, const GURL& url,
       blink::RedirectMode redirect, bool stream, blink::FetchClient* client)
      : owner_(owner),
        id_(id),
        client_(client),
        redirect_(redirect),
        stream_(stream) {
    response_.url = url;
    response_.url_list.push_back(url);
  }

  // Unretained holds here because receiver_ is a member: its handler cannot run once the Load is
  // gone.
  mojo::PendingRemote<network::mojom::URLLoaderClient> BindClient() {
    auto remote = receiver_.BindNewPipeAndPassRemote();
    // A loader gone before completing fails the load.
    receiver_.set_disconnect_handler(base::BindOnce(
        [](Load* load) {
          if (!load->completed_)
            load->Fail(net::ERR_FAILED);
        },
        base::Unretained(this)));
    return remote;
  }
  mojo::PendingReceiver<network::mojom::URLLoader> BindLoader() {
    return loader_.BindNewPipeAndPassReceiver();
  }
  void set_devtools_id(std::string id) { devtools_id_ = std::move(id); }

  // Its client hears nothing more, from tasks already posted either.
  void Cancel() {
    cancelled_ = true;
    weak_factory_.InvalidateWeakPtrs();
  }

  // Marks both halves as ended, so no further message is needed to finish. The client hears of it
  // from a posted task, never from inside this call.
  void Fail(int net_error) {
    completed_ = true;
    body_done_ = true;
    net_error_ = net_error;
    MaybeDone();
  }

  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override {
    has_response_ = true;
    if (head) {
      // Keeps only the type itself: "Text/HTML; charset=utf-8" becomes "text/html". Without a
      // semicolon find returns npos and the whole string is kept.
      std::string type = head->mime_type;
      response_.mime_type = base::ToLowerASCII(
          base::TrimWhitespaceASCII(type.substr(0, type.find(';')),
                                    base::TRIM_ALL));
      response_.charset = base::ToLowerASCII(head->charset);
      response_.content_length = head->content_length;
      TakeStatus(*head);
    }
    if (!body.is_valid()) {
      // With no pipe to drain, OnDataComplete will not come, so the body counts as ended here. A
      // load that is not streamed still waits for OnComplete.
      body_done_ = true;
      ScheduleFlush();
      return;
    }
    drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
    ScheduleFlush();
  }

  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override {
    switch (redirect_) {
      case blink::RedirectMode::kFollow:
        response_.url = GURL(info->new_url);
        // The list starts with the requested address, so /a redirected to /b leaves url at /b and
        // the list at /a, /b.
        response_.url_list.push_back(response_.url);
        loader_->FollowRedirect({}, {});
        return;
      case blink::RedirectMode::kError:
        loader_.reset();
        Fail(net::ERR_FAILED);
        return;
      case blink::RedirectMode::kManual:
        // The redirect itself is the response, without a body.
        has_response_ = true;
        TakeStatus(*head);
        // The target is not followed and url stays at the redirecting address. completed_ is set
        // before control returns to the message loop, so the disconnect handler will not turn this
        // into a failure.
        loader_.reset();
        completed_ = true;
        body_done_ = true;
        MaybeDone();
        return;
    }
  }

  void OnComplete(
      network::mojom::URLLoaderCompletionStatusPtr status) override {
    completed_ = true;
    net_error_ = status->error_code;
    // After an error the end of the body is not waited for. After success it is, since the status
    // and the body travel on separate pipes and either may end first.
    if (net_error_ != net::OK)
      body_done_ = true;
    MaybeDone();
  }

 private:
  // mojo::DataPipeDrainer::Client:
  void OnDataAvailable(const void* data, size_t num_bytes) override {
    // Counted apart from body_, which Flush empties as it goes; the total is reported when the
    // load finishes.
    body_bytes_ += num_bytes;
    body_.append(static_cast<const char*>(data), num_bytes);
    ScheduleFlush();
  }
  void OnDataComplete() override {
    body_done_ = true;
    MaybeDone();
  }

  void TakeStatus(const network::mojom::URLResponseHead& head) {
    response_.http_status_code = head.http_status_code;
    response_.status_text = head.status_text;
    response_.headers.clear();
    if (head.headers) {
      for (const auto& header : *head.headers)
        response_.headers.emplace_back(header->name, header->value);
    }
  }

  // Called whenever one of the two ends arrives. A whole-body load posts Deliver once both are in,
  // and delivering_ keeps a later call from posting it again.
  void MaybeDone() {
    if (stream_) {
      ScheduleFlush();
      return;
    }
    if (!completed_ || !body_done_ || delivering_ || cancelled_)
      return;
    delivering_ = true;
    // Not from inside a dispatch of this load's own ends, nor from inside
    // Fetch.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&Load::Deliver, weak_factory_.GetWeakPtr()));
  }

  // The client may cancel (destroy this) from inside any of its calls.
  void Deliver() {
    // Cancelling invalidates the weak pointers, and so does destroying the Load, so self is tested
    // after each client call that more work follows.
    base::WeakPtr<Load> self = weak_factory_.GetWeakPtr();
    if (has_response_) {
      devtools_network::ResponseReceived(devtools_id_, response_);
      client_->DidReceiveResponse(response_);
      if (!self)
        return;
      // On an error the response is still reported but the partial body is withheld; the client
      // then gets the error code.
      if (net_error_ == net::OK && !body_.empty()) {
        client_->DidReceiveData(body_);
        if (!self)
          return;
      }
    }
    FrameResourceFetcher* owner = owner_;
    uint64_t id = id_;
    devtools_network::LoadingFinished(devtools_id_, net_error_, body_bytes_);
    client_->DidFinishLoading(net_error_);
    if (self)
      owner->Done(id);
  }

  // A streamed body: what arrived so far goes to the client from a task of
  // its own, the response first, the end last.
  void ScheduleFlush() {
    // One pending task is enough: three pieces of 10 bytes that arrive before it runs go out as
    // one chunk of 30.
    if (!stream_ || flush_posted_ || finished_ || cancelled_)
      return;
    flush_posted_ = true;
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&Load::Flush, weak_factory_.GetWeakPtr()));
  }

  void Flush() {
    // Cleared before the client is called, so that data arriving later can post the next task.
    flush_posted_ = false;
    base::WeakPtr<Load> self = weak_factory_.GetWeakPtr();
    if (has_response_ && !response_delivered_) {
      response_delivered_ = true;
      devtools_network::ResponseReceived(devtools_id_, response_);
      client_->DidReceiveResponse(response_);
      if (!self)
        return;
    }
    if (response_delivered_ && !body_.empty()) {
      // Swapped into a local, which leaves body_ empty for new data and keeps the chunk alive even
      // if the client's call destroys this Load.
      std::string chunk;
      chunk.swap(body_);
      if (net_error_ == net::OK) {
        client_->DidReceiveData(chunk);
        if (!self)
          return;
      }
    }
    // Not reached while either end is outstanding; the ScheduleFlush that follows the last one
    // brings control back here.
    if (completed_ && body_done_ && !finished_) {
      finished_ = true;
      FrameResourceFetcher* owner = owner_;
      uint64_t id = id_;
      devtools_network::LoadingFinished(devtools_id_, net_error_, body_bytes_);
      client_->DidFinishLoading(net_error_);
      if (self)
        owner->Done(id);
    }
  }

  FrameResourceFetcher* const owner_;
  const uint64_t id_;
  blink::FetchClient* const client_;
  const blink::RedirectMode redirect_;
  const bool stream_;
  bool flush_posted_ = false;
  bool response_delivered_ = false;
  bool finished_ = false;
  mojo::Receiver<network::mojom::URLLoaderClient> receiver_{this};
  mojo::Remote<network::mojom::URLLoader> loader_;
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  blink::ResourceResponse response_;
  std::string body_;
  int net_error_ = net::OK;
  // The load's id for the protocol's Network domain; empty while nobody
  // listens.
  std::string devtools_id_;
  size_t body_bytes_ = 0;
  bool has_response_ = false;
  bool completed_ = false;
  bool body_done_ = false;
  bool delivering_ = false;
  bool cancelled_ = false;
  // Declared last, so destroyed first: weak pointers go null before the other members are torn
  // down.
  base::WeakPtrFactory<Load> weak_factory_{this};
};

// Destroying it cancels its load.
class FrameResourceFetcher::Handle : public blink::FetchHandle {
 public:
  Handle(base::WeakPtr<FrameResourceFetcher> owner, uint64_t id)
      : owner_(std::move(owner)), id_(id) {}
  // The weak owner lets a Handle outlive its fetcher. After a normal finish the id is already gone
  // from the map and Done does nothing.
  ~Handle() override {
    if (owner_)
      owner_->Done(id_);
  }

 private:
  base::WeakPtr<FrameResourceFetcher> owner_;
  const uint64_t id_;
};

FrameResourceFetcher::FrameResourceFetcher() = default;
FrameResourceFetcher::~FrameResourceFetcher() = default;

void FrameResourceFetcher::SetFactory(
    mojo::PendingRemote<network::mojom::URLLoaderFactory> factory) {
  // Old loads are destroyed at once, and their posted tasks die with their weak pointers. An
  // invalid factory leaves none bound, so later fetches fail.
  factory_.reset();
  loads_.clear();
  if (factory.is_valid())
    factory_.Bind(std::move(factory));
}

std::unique_ptr<blink::FetchHandle> FrameResourceFetcher::Fetch(
    const blink::ResourceRequest& request,
    blink::FetchClient* client) {
  // Ids are not reused, so a Handle left from an earlier load cannot cancel a newer one.
  const uint64_t id = next_id_++;
  auto load = std::make_unique<Load>(this, id, request.url, request.redirect,
                                     request.stream_body, client);
  Load* raw = load.get();
  raw->set_devtools_id(devtools_network::RequestWillBeSent(request));
  loads_[id] = std::move(load);
  if (!factory_.is_bound() || !request.url.is_valid()) {
    // An invalid address gives ERR_INVALID_URL even when no factory is bound. Fail only posts a
    // task, so the caller has its Handle before the client is called.
    raw->Fail(request.url.is_valid() ? net::ERR_FAILED : net::ERR_INVALID_URL);
  } else {
    factory_->CreateLoaderAndStart(raw->BindLoader(), 0, 0,
                                   MakeRequest(request), raw->BindClient());
  }
  return std::make_unique<Handle>(weak_factory_.GetWeakPtr(), id);
}

std::unique_ptr<blink::WebSocketChannel> FrameResourceFetcher::ConnectWebSocket(
    const GURL& url,
    const std::vector<std::string>& protocols,
    blink::WebSocketChannelClient* client) {
  return CreateWebSocketChannel(factory_.is_bound() ? factory_.get() : nullptr,
                                url, protocols, client);
}

void FrameResourceFetcher::Done(uint64_t id) {
  auto it = loads_.find(id);
  if (it == loads_.end())
    return;
  // Cancelled before the deferred deletion, because messages can still reach the Load until that
  // task runs.
  it->second->Cancel();
  // Destroyed after the current dispatch.
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(
      FROM_HERE, std::move(it->second));
  loads_.erase(it);
}

}  // namespace content

#ifndef SHELL_COMMON_API_KESTRUNE_API_URL_LOADER_H_
#define SHELL_COMMON_API_KESTRUNE_API_URL_LOADER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/memory/weak_ptr.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/simple_watcher.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace content {
class BrowserContext;
}

namespace kestrune {

namespace api {

// The options bits a net request hands its factory.
inline constexpr uint32_t kURLLoadOptionSniffMimeType = 2;
inline constexpr uint32_t kURLLoadOptionBlockAllCookies = 32;
// The net module's own bit: the application's scheme handlers are skipped.
inline constexpr uint32_t kBypassCustomProtocolHandlers = 1u << 30;

// One request of the net module, from the options of createURLLoader to
// its last event: "redirect", "login", "upload-progress",
// "response-started", "download-progress", "data" and then exactly one of
// "complete" or "error" (none after cancel()). The body comes one chunk
// per "data" event; the next one waits for that event's resume(). Pinned
// while it runs, so that it completes without JavaScript references. Main
// thread of the browser or of a utility process.
class SimpleURLLoaderWrapper
    : public gin::Wrappable<SimpleURLLoaderWrapper>,
      public gin_helper::EventEmitterMixin<SimpleURLLoaderWrapper>,
      public network::mojom::URLLoaderClient,
      public network::mojom::URLLoaderNetworkServiceObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // createURLLoader(options): the wrapper, started; empty after a thrown
  // TypeError.
  static v8::Local<v8::Value> Create(gin::Arguments* args);

  SimpleURLLoaderWrapper(const SimpleURLLoaderWrapper&) = delete;
  SimpleURLLoaderWrapper& operator=(const SimpleURLLoaderWrapper&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;

  // network::mojom::URLLoaderNetworkServiceObserver:
  void OnSSLCertificateError(const std::string& url, int32_t net_error,
                             OnSSLCertificateErrorCallback callback) override;
  void OnAuthRequired(
      const std::string& url, bool first_auth_attempt,
      network::mojom::AuthChallengeInfoPtr info,
      std::vector<network::mojom::HttpHeaderPtr> response_headers,
      OnAuthRequiredCallback callback) override;
  void OnUploadProgress(int64_t current, int64_t total) override;

 private:
  SimpleURLLoaderWrapper(v8::Isolate* isolate,
                         content::BrowserContext* browser_context,
                         network::mojom::URLRequestPtr request,
                         uint32_t options,
                         mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter>
                             chunked_body);
  ~SimpleURLLoaderWrapper() override;

  void Start();
  // The factory for `url`: the utility process's, a scheme handler's, the
  // file factory or the partition's network context.
  // Null when there is none (a utility process without network).
  network::mojom::URLLoaderFactory* FactoryForURL(const std::string& url);
  void OnBodyReadable(MojoResult result);
  void ReadBody();
  void Resume();
  void MaybeFinish();
  void Finish(int net_error);
  // Ends the request without an event: JavaScript's cancel(), or a login
  // whose answer can no longer come.
  void Cancel();
  void OnDisconnect();
  // The context the wrapper was made in: where its events' values live.
  v8::MaybeLocal<v8::Context> WrapperContext();

  v8::Isolate* const isolate_;
  // None in a utility process.
  content::BrowserContext* const browser_context_;
  const uint32_t request_options_;
  network::mojom::URLRequestPtr request_;
  mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter> chunked_body_;
  // A factory made for this request alone (a scheme handler's, files').
  mojo::Remote<network::mojom::URLLoaderFactory> own_factory_;
  mojo::Remote<network::mojom::URLLoader> loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> client_receiver_{this};
  mojo::ReceiverSet<network::mojom::URLLoaderNetworkServiceObserver>
      observers_;
  mojo::ScopedDataPipeConsumerHandle body_;
  std::unique_ptr<mojo::SimpleWatcher> body_watcher_;
  // The body is being read or a "data" waits for its resume().
  bool waiting_for_resume_ = false;
  int64_t body_received_ = 0;
  // The service's completion, kept until the body has been read.
  std::optional<int> completion_;
  bool running_ = false;
  v8::Global<v8::Object> pin_;
  v8::Global<v8::Value> pinned_chunk_pipe_getter_;
  base::WeakPtrFactory<SimpleURLLoaderWrapper> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_COMMON_API_KESTRUNE_API_URL_LOADER_H_

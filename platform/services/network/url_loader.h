#ifndef SERVICES_NETWORK_URL_LOADER_H_
#define SERVICES_NETWORK_URL_LOADER_H_

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/ref_counted.h"

#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "base/values.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network {

class NetworkContext;

// Who a factory serves, as the browser said when it made the factory.
// A factory's header client, shared by its loads (which may outlive the
// factory).
class HeaderClientHolder : public base::RefCounted<HeaderClientHolder> {
 public:
  explicit HeaderClientHolder(
      mojo::PendingRemote<mojom::TrustedURLLoaderHeaderClient> client)
      : client_(std::move(client)) {}
  mojom::TrustedURLLoaderHeaderClient* get() {
    return client_.is_bound() && client_.is_connected() ? client_.get()
                                                         : nullptr;
  }

 private:
  friend class base::RefCounted<HeaderClientHolder>;
  ~HeaderClientHolder() = default;
  mojo::Remote<mojom::TrustedURLLoaderHeaderClient> client_;
};

struct FactoryInfo {
  int process_id = 0;
  int routing_id = -1;
  int frame_tree_node_id = -1;
  // Set for a frame's factory: every request's initiator is this origin.
  std::optional<url::Origin> initiator;
  bool disable_web_security = false;
  bool allow_insecure_content = false;
  std::string user_agent;
  // Null: the factory's loads have no header client.
  scoped_refptr<HeaderClientHolder> header_client;
};

// Header names and values a request may carry as the web's rules say: a
// name is an HTTP token, a value holds no CR, LF or NUL. Forbidden names
// ("Host", "Cookie", "Proxy-*", "Sec-*"...) are what pages may not set.
bool IsValidHeaderName(const std::string& name);
bool IsValidHeaderValue(const std::string& value);
bool IsForbiddenRequestHeader(const std::string& name);

// The cross-origin rules of the web for one request.
// A request a page may send cross-origin without asking first: GET, HEAD
// or POST with only safelisted headers.
bool IsCorsSimpleRequest(const std::string& method,
                         const std::vector<mojom::HttpHeaderPtr>& headers);
// Whether a cross-origin response (or preflight answer) with `headers`
// lets `origin` read it; `with_credentials` asks for the stricter rules.
bool CorsAllows(SoupMessageHeaders* headers, const std::string& origin,
                bool with_credentials);
// Whether a preflight answer allows `method` and the non-safelisted
// headers of the request.
bool CorsPreflightAllows(SoupMessageHeaders* headers,
                         const std::string& method,
                         const std::vector<mojom::HttpHeaderPtr>& request_headers,
                         bool with_credentials);

// The net error of a failed libsoup load (GIO, TLS and resolver errors).
int NetErrorFromGError(const GError* error);
// The net error of a certificate's verification flags.
int NetErrorFromTlsFlags(GTlsCertificateFlags flags);

// Whether a TLS connection that negotiated `version` and the cipher suite
// `suite` (its IANA name) is one `config` allows.
bool TlsConnectionAllowed(const mojom::SSLConfig& config,
                          GTlsProtocolVersion version,
                          const char* suite);
// The IANA name of a cipher suite number; empty for one not known here.
std::string CipherSuiteName(uint16_t suite);

// A client certificate with its private key (PKCS #8), for GIO; null when
// either does not parse.
GTlsCertificate* CertificateFromIdentity(const std::vector<uint8_t>& der,
                                         const std::vector<uint8_t>& key);

// The method and body rules of a redirect: 301/302 turn POST into GET,
// 303 turns everything but HEAD into GET; 307 and 308 keep both.
std::string RedirectMethod(int status_code, const std::string& method);

// One request: a SoupMessage per hop. Each redirect goes to the client,
// which says whether to follow it; certificate errors and logins go to
// the context's client. Owned by its context, ended by the loader's pipe
// closing or by its completion.
struct URLLoaderReadBuffer;

class URLLoader : public mojom::URLLoader {
 public:
  URLLoader(NetworkContext* context,
            const FactoryInfo& factory,
            mojo::PendingReceiver<mojom::URLLoader> receiver,
            mojom::URLRequestPtr request,
            mojo::PendingRemote<mojom::URLLoaderClient> client);
  URLLoader(const URLLoader&) = delete;
  URLLoader& operator=(const URLLoader&) = delete;
  ~URLLoader() override;

  void Start();
  // The factory's option bits for this load (32: no cookies sent or kept).
  void set_options(uint32_t options) { options_ = options; }
  // The id the load was started with (the header client's name for it).
  void set_request_id(int32_t id) { request_id_ = id; }
  // The request's headers are the browser's (kURLLoadOptionBrowserWrittenHeaders).
  void set_browser_written_headers(bool value) {
    browser_written_headers_ = value;
  }

  // mojom::URLLoader:
  void FollowRedirect(
      const std::vector<std::string>& removed_headers,
      std::vector<mojom::HttpHeaderPtr> modified_headers) override;
  void SetPriority(int32_t priority) override {}
  void PauseReadingBodyFromNet() override {}
  void ResumeReadingBodyFromNet() override {}

 private:
  void StartMessage();
  void SendMessage();
  // Cross-origin checks apply (a page's kCors request to another origin).
  bool IsCorsRequest() const;
  bool WithCredentials() const;
  void SendPreflight();
  void OnPreflight(GObject* source, GAsyncResult* result);
  void OnSent(GObject* source, GAsyncResult* result);
  void OnResponse(GInputStream* stream);
  void ReadMore();
  void OnRead(GObject* source, GAsyncResult* result);
  // What one read gave: bytes in the read buffer, 0 at the end, -1 with
  // `error` (taken) for a failure.
  void OnReadResult(gssize read, GError* error);
  void OnWritten(MojoResult result);
  // The verifier's verdict on a certificate (ours when it has none).
  void VerifyCertificate(int default_error, std::vector<uint8_t> der,
                         base::OnceCallback<void(int)> done);
  void OnBadCertificateVerdict(int verdict);
  void OnCertificateAnswer(std::string host, std::vector<uint8_t> der,
                           int32_t net_error);
  static void OnAuthAnswer(SoupAuth* auth, bool has_credentials,
                    const std::string& username, const std::string& password);
  void Complete(int net_error);

  static gboolean OnAcceptCertificate(SoupMessage* message,
                                      GTlsCertificate* certificate,
                                      GTlsCertificateFlags errors,
                                      gpointer data);
  static gboolean OnAuthenticate(SoupMessage* message, SoupAuth* auth,
                                 gboolean retrying, gpointer data);
  static gboolean OnRequestCertificate(SoupMessage* message,
                                       GTlsClientConnection* connection,
                                       gpointer data);
  static void OnNetworkEvent(SoupMessage* message,
                             GSocketClientEvent event,
                             GIOStream* connection,
                             gpointer data);

  mojom::URLResponseHeadPtr MakeHead();
  void StartChunkedBody();
  void LogEvent(const char* type, int phase, base::Value::Dict params);
  // The message is about to go out: answered by the HTTP cache when it
  // has no connection.
  static void OnStartingForStoredOnly(SoupMessage* message, gpointer data);
  // The factory's header client, when this load asked for it at `option`.
  mojom::TrustedURLLoaderHeaderClient* HeaderClientFor(uint32_t option) const;
  // The headers the message is about to go out with, told to the header
  // client; its answer, then on to the network.
  void AskBeforeSendHeaders();
  void OnBeforeSendHeadersAnswer(int32_t result,
                                 std::optional<std::vector<mojom::HttpHeaderPtr>> headers);
  void SendWhenReady();
  // The response's headers, told to the header client before anything
  // acts on them; then the cookies they set, then the response.
  void BeforeResponse(GInputStream* stream);
  void OnHeadersReceivedAnswer(GInputStream* stream, int32_t result,
                               bool replaced, int32_t status_code,
                               const std::string& status_text,
                               std::vector<mojom::HttpHeaderPtr> headers);
  // The cookie jar's work for a message that keeps it away: the cookies
  // the jar has for the request, and those the response sets.
  void SetCookieHeaderFromJar();
  void KeepResponseCookies();
  int ResponseStatus() const;
  std::string ResponseReason() const;
  static void OnWroteBodyData(SoupMessage* message, guint chunk_size,
                              gpointer data);

  NetworkContext* const context_;
  const FactoryInfo factory_;
  mojo::Receiver<mojom::URLLoader> receiver_;
  mojo::Remote<mojom::URLLoaderClient> client_;
  mojom::URLRequestPtr request_;
  std::vector<std::string> url_list_;
  GURL url_;
  SoupMessage* message_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  GInputStream* stream_ = nullptr;
  std::unique_ptr<mojo::DataPipeProducer> producer_;
  // The body's reads land here, one at a time, and go into the pipe from
  // here; shared with the read under way, which may outlive the loader.
  std::shared_ptr<URLLoaderReadBuffer> read_buffer_;
  // Reads answered at once, one after the other: a bound on the recursion
  // through the pipe's write callbacks.
  int immediate_reads_ = 0;
  int redirects_ = 0;
  int auth_attempts_ = 0;
  bool waiting_for_redirect_ = false;
  bool certificate_asked_ = false;
  bool preflight_done_ = false;
  SoupMessage* preflight_ = nullptr;
  // What the last handshake saw, for the question to the client.
  std::vector<uint8_t> bad_certificate_;
  GTlsCertificateFlags bad_certificate_flags_ = GTlsCertificateFlags(0);
  int64_t request_start_ = 0;
  int64_t body_bytes_ = 0;
  // When the first body bytes arrived (for an emulated download rate).
  int64_t body_start_ = 0;
  // The connection broke the context's TLS rules.
  bool tls_refused_ = false;
  int32_t request_id_ = 0;
  // The HTTP cache's stream under the body while it stores the response
  // (owned), and whether it is done: a load ends once what it stored can
  // answer the next request.
  GInputStream* caching_stream_ = nullptr;
  bool caching_done_ = false;
  bool ended_reading_ = false;
  // The jar is kept away from the message, and its work done here.
  bool own_cookies_ = false;
  // The header client's status line, in place of the received one.
  std::optional<int> override_status_;
  std::string override_reason_;
  // Only a stored response may answer, and none was there.
  bool cache_miss_ = false;
  // The request's own Cache-Control, while the cache's lookup sees one of
  // ours (none: it had none).
  std::optional<std::string> own_cache_control_;
  bool done_ = false;
  // The browser's own load answers its questions itself.
  mojo::Remote<mojom::URLLoaderNetworkServiceObserver> observer_;
  mojo::Remote<mojom::ChunkedDataPipeGetter> chunked_getter_;
  // The body of unknown length, read from the getter's pipe as it comes.
  GInputStream* chunked_stream_ = nullptr;
  bool chunked_stream_used_ = false;
  bool chunked_ = false;
  int64_t upload_sent_ = 0;
  uint32_t log_source_ = 0;
  uint32_t options_ = 0;
  bool browser_written_headers_ = false;
  // A header pages may not set, unless the browser wrote the request's.
  bool DropsHeader(const std::string& name) const;
  base::WeakPtrFactory<URLLoader> weak_factory_{this};
};

}  // namespace network

#endif  // SERVICES_NETWORK_URL_LOADER_H_

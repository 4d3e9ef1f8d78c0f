/*
 * Runs one HTTP or HTTPS load through libsoup, from the checks on the request to the report of how
 * it ended. Control passes through callbacks: Start leads to StartMessage, with a CORS preflight
 * first where one is needed, then to SendMessage, OnSent and OnResponse, after which ReadMore and
 * OnWritten take turns moving the body into a data pipe. A redirect rests until FollowRedirect
 * builds a new message. Success and failure both end in Complete, which drops the weak pointers
 * that pending callbacks test. The free functions hold the header, CORS, TLS and error-code rules.
 */
#include "services/network/url_loader.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include <gio/gunixinputstream.h>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "base/time/time.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"
#include "services/network/cookie_manager.h"
#include "services/network/public/cpp/load_options.h"
#include "services/network/network_context.h"
#include "services/network/proxy_resolver.h"

namespace network {

namespace {

// The count is raised before it is compared, so twenty redirects reach the client and the
// twenty-first ends the load with ERR_TOO_MANY_REDIRECTS.
constexpr int kMaxRedirects = 20;

// The response's header lines as the server sent them, kept on the message
// when the cookie jar's view of them had to be changed.
using ReceivedHeaders = std::vector<std::pair<std::string, std::string>>;
// The "got-headers" handler in StartMessage stores under this key, MakeHead reads it, and
// OnHeadersReceivedAnswer clears it once listeners have replaced the headers. The message owns the
// value and frees it.
constexpr char kReceivedHeadersKey[] = "kestrune-received-headers";
// ReadMore's buffer size for a body of unknown length, and the upper bound for a known one;
// kSmallReadSize is the lower bound.
constexpr gsize kReadSize = 256 * 1024;
constexpr goffset kSmallReadSize = 16 * 1024;
// After this many reads in a row that found data ready, ReadMore takes the asynchronous path,
// which gives other work on the loop its turn.
constexpr int kMaxImmediateReads = 8;
// A declared length of up to 262,144 bytes gets this pipe. One byte more, or no declared length,
// gets the larger one.
constexpr uint32_t kSmallBodyPipe = 256 * 1024;
constexpr uint32_t kLargeBodyPipe = 1024 * 1024;

}  // namespace

// Held through shared_ptr by the loader, by the data source being written and by a pending
// asynchronous read, so the memory stays valid for whichever of them lasts longest. The bytes
// start uninitialized; the result of a read says how many of them mean anything.
struct URLLoaderReadBuffer {
  explicit URLLoaderReadBuffer(size_t size) : data(new char[size]), size(size) {}
  std::unique_ptr<char[]> data;
  const size_t size;
};

namespace {

// What one read put into the loader's buffer, as a data source written
// into the pipe from where it is.
class ReadBufferSource : public mojo::DataPipeProducer::DataSource {
 public:
  // The size is what the read returned, which may be less than the buffer can hold.
  ReadBufferSource(std::shared_ptr<URLLoaderReadBuffer> buffer, size_t size)
      : buffer_(std::move(buffer)), size_(size) {}
  uint64_t GetLength() const override { return size_; }
  // The offset test comes first because the subtraction is unsigned and would wrap round. With 100
  // bytes held, offset 80 and room for 64, this copies the last 20.
  ReadResult Read(uint64_t offset, base::span<char> buffer) override {
    ReadResult result;
    if (offset >= size_)
      return result;
    const size_t n = std::min<size_t>(buffer.size(), size_ - offset);
    std::copy_n(buffer_->data.get() + offset, n, buffer.data());
    result.bytes_read = n;
    return result;
  }
  // Lends out the buffer's own memory instead of copying it. That works because the loader fills
  // the buffer again only from ReadMore, which runs after OnWritten has reported this chunk as
  // finished.
  base::span<const char> InPlace(uint64_t offset) override {
    if (offset >= size_)
      return {};
    return base::span<const char>(buffer_->data.get() + offset,
                                  size_ - offset);
  }

 private:
  const std::shared_ptr<URLLoaderReadBuffer> buffer_;
  const size_t size_;
};

// Monotonic microseconds: fit for differences and pacing, not for a calendar date.
int64_t NowMicros() {
  return g_get_monotonic_time();
}

// A null reference, as from a response without Location, and one that does not parse both give an
// empty GURL, which is not valid. Against the path /a/b the reference "c" gives /a/c.
GURL ResolveURL(const GURL& base, const char* reference) {
  if (!reference)
    return GURL();
  gchar* resolved = g_uri_resolve_relative(base.spec().c_str(), reference,
                                           G_URI_FLAGS_NONE, nullptr);
  if (!resolved)
    return GURL();
  GURL url(resolved);
  g_free(resolved);
  return url;
}

// A GLib callback's hold on a loader that may be gone when it runs.
struct Hold {
  // Allocated with new as the user data of a soup call. The callback takes it into a unique_ptr,
  // so it is freed whether or not the loader still exists.
  base::WeakPtr<URLLoader> loader;
};

// The range test excludes controls, the space and DEL, and also bytes of 0x80 and up, whether char
// is signed or not. It runs before strchr, which would otherwise find a zero byte at the end of
// the separator list.
bool IsTokenChar(char c) {
  static const char kSeparators[] = "()<>@,;:\\\"/[]?={} \t";
  return c > 0x20 && c < 0x7f && !strchr(kSeparators, c);
}

}  // namespace

// The explicit empty test is needed because all_of is true for an empty string. Start applies this
// to the method too, which follows the same token grammar.
bool IsValidHeaderName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsTokenChar);
}

// The length of 3 matters: without it the set would end at the NUL, and a value with an embedded
// zero byte would pass. CR or LF would let one value start another header line. An empty value is
// valid.
bool IsValidHeaderValue(const std::string& value) {
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Compares in lower case, so entries added to the table must be lower case too. "Sec-Fetch-Mode"
// matches through its prefix. DropsHeader decides what becomes of a match.
bool IsForbiddenRequestHeader(const std::string& name) {
  static const char* const kForbidden[] = {
      "accept-charset", "accept-encoding", "access-control-request-headers",
      "access-control-request-method", "connection", "content-length",
      "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive",
      "origin", "referer", "set-cookie", "te", "trailer",
      "transfer-encoding", "upgrade", "via"};
  const std::string lower = base::ToLowerASCII(name);
  for (const char* forbidden : kForbidden) {
    if (lower == forbidden)
      return true;
  }
  return base::StartsWith(lower, "proxy-") || base::StartsWith(lower, "sec-");
}

namespace {

// Tells whether a header may go cross-origin without a preflight. A value over 128 bytes fails,
// whatever the name. For Content-Type the parameters are cut off first: "Text/Plain;
// charset=utf-8" is compared as "text/plain" and passes, while "application/json" does not.
bool IsCorsSafelistedHeader(const mojom::HttpHeader& header) {
  const std::string name = base::ToLowerASCII(header.name);
  if (header.value.size() > 128)
    return false;
  if (name == "accept" || name == "accept-language" ||
      name == "content-language") {
    return true;
  }
  if (name == "content-type") {
    std::string type = base::ToLowerASCII(
        std::string(base::TrimWhitespaceASCII(
            header.value.substr(0, header.value.find(';')), base::TRIM_ALL)));
    return type == "application/x-www-form-urlencoded" ||
           type == "multipart/form-data" || type == "text/plain";
  }
  return false;
}

// The comma-separated tokens of a header, lower case.
std::vector<std::string> HeaderTokens(SoupMessageHeaders* headers,
                                      const char* name) {
  std::vector<std::string> tokens;
  // libsoup joins repeated header lines with commas here, so a list split over two lines reads as
  // one.
  const char* value = soup_message_headers_get_list(headers, name);
  if (!value)
    return tokens;
  std::string list = value;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos)
      comma = list.size();
    std::string token = base::ToLowerASCII(std::string(base::TrimWhitespaceASCII(
        list.substr(start, comma - start), base::TRIM_ALL)));
    // Empty items are skipped: "PUT, ,DELETE" gives "put" and "delete".
    if (!token.empty())
      tokens.push_back(token);
    // After the last item the comma position is the list's size, so this steps past the end and
    // stops the loop.
    start = comma + 1;
  }
  return tokens;
}

// An exact comparison: HeaderTokens has lowered the tokens, so the caller must lower the item as
// well.
bool Contains(const std::vector<std::string>& tokens, const std::string& item) {
  return std::find(tokens.begin(), tokens.end(), item) != tokens.end();
}

}  // namespace

// False makes StartMessage send a preflight first, if the request is a CORS one. The method is
// compared as written, so a lower-case "post" is not simple. An empty header list passes.
bool IsCorsSimpleRequest(const std::string& method,
                         const std::vector<mojom::HttpHeaderPtr>& headers) {
  if (method != "GET" && method != "HEAD" && method != "POST")
    return false;
  return std::all_of(headers.begin(), headers.end(),
                     [](const mojom::HttpHeaderPtr& header) {
                       return IsCorsSafelistedHeader(*header);
                     });
}

// Judges both the preflight's answer and the response itself. The wildcard serves only requests
// without credentials. Otherwise the origin must match character for character, and a request with
// credentials also needs the exact word "true".
bool CorsAllows(SoupMessageHeaders* headers, const std::string& origin,
                bool with_credentials) {
  const char* allow_origin =
      soup_message_headers_get_one(headers, "Access-Control-Allow-Origin");
  if (!allow_origin)
    return false;
  const std::string allowed =
      std::string(base::TrimWhitespaceASCII(allow_origin, base::TRIM_ALL));
  if (allowed == "*")
    return !with_credentials;
  if (allowed != origin)
    return false;
  if (!with_credentials)
    return true;
  const char* allow_credentials = soup_message_headers_get_one(
      headers, "Access-Control-Allow-Credentials");
  return allow_credentials &&
         std::string(base::TrimWhitespaceASCII(allow_credentials,
                                               base::TRIM_ALL)) == "true";
}

// Decides from the preflight's lists whether the real request may go. Simple methods and
// safelisted headers need no entry; others must be named, or covered by "*", which does not count
// with credentials. For PUT with an "x-a" header, the lists "GET, PUT" and "X-A" are enough, as
// both sides are compared in lower case.
bool CorsPreflightAllows(SoupMessageHeaders* headers,
                         const std::string& method,
                         const std::vector<mojom::HttpHeaderPtr>& request_headers,
                         bool with_credentials) {
  const std::vector<std::string> methods =
      HeaderTokens(headers, "Access-Control-Allow-Methods");
  const bool simple_method =
      method == "GET" || method == "HEAD" || method == "POST";
  if (!simple_method && !Contains(methods, base::ToLowerASCII(method)) &&
      !(Contains(methods, "*") && !with_credentials)) {
    return false;
  }
  const std::vector<std::string> allowed =
      HeaderTokens(headers, "Access-Control-Allow-Headers");
  // One header that is not covered refuses the whole request.
  for (const auto& header : request_headers) {
    if (IsCorsSafelistedHeader(*header))
      continue;
    const std::string name = base::ToLowerASCII(header->name);
    if (!Contains(allowed, name) && !(Contains(allowed, "*") && !with_credentials))
      return false;
  }
  return true;
}

// A certificate can have several faults at once, and the first test that matches wins: expired
// together with an unknown issuer gives ERR_CERT_DATE_INVALID. No flags at all still gives
// ERR_CERT_INVALID, so a caller that may have none, like OnSent, has to test for that first.
int NetErrorFromTlsFlags(GTlsCertificateFlags flags) {
  if (flags & G_TLS_CERTIFICATE_REVOKED)
    return net::ERR_CERT_REVOKED;
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY)
    return net::ERR_CERT_COMMON_NAME_INVALID;
  if (flags & (G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED))
    return net::ERR_CERT_DATE_INVALID;
  if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA)
    return net::ERR_CERT_AUTHORITY_INVALID;
  if (flags & G_TLS_CERTIFICATE_INSECURE)
    return net::ERR_CERT_WEAK_SIGNATURE_ALGORITHM;
  return net::ERR_CERT_INVALID;
}

// Maps the error without taking it over; the caller still frees it. A null error counts as
// ERR_FAILED, as does a code that the switches do not list.
int NetErrorFromGError(const GError* error) {
  if (!error)
    return net::ERR_FAILED;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return net::ERR_ABORTED;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return net::ERR_CONNECTION_REFUSED;
      case G_IO_ERROR_TIMED_OUT:
        return net::ERR_TIMED_OUT;
      case G_IO_ERROR_CONNECTION_CLOSED:
        return net::ERR_CONNECTION_CLOSED;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return net::ERR_NAME_NOT_RESOLVED;
      case G_IO_ERROR_PARTIAL_INPUT:
        return net::ERR_CONNECTION_CLOSED;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return net::ERR_CONNECTION_FAILED;
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED:
        return net::ERR_PROXY_CONNECTION_FAILED;
      default:
        return net::ERR_FAILED;
    }
  }
  if (error->domain == G_RESOLVER_ERROR)
    return net::ERR_NAME_NOT_RESOLVED;
  // A lookup of the context's proxies failed; the code says how.
  if (error->domain == ProxyErrorQuark() && error->code < 0)
    return error->code;
  // OnSent maps a bad certificate itself before it calls here; the other TLS errors share this one
  // code.
  if (error->domain == G_TLS_ERROR)
    return net::ERR_SSL_PROTOCOL_ERROR;
  if (error->domain == SOUP_SESSION_ERROR) {
    switch (error->code) {
      case SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS:
        return net::ERR_TOO_MANY_REDIRECTS;
      case SOUP_SESSION_ERROR_PARSING:
      case SOUP_SESSION_ERROR_ENCODING:
        return net::ERR_INVALID_RESPONSE;
      default:
        return net::ERR_FAILED;
    }
  }
  return net::ERR_FAILED;
}

// Turns a suite's wire number into the name that GIO reports for a connection.
// TlsConnectionAllowed compares the two as strings, so the spelling must agree. An unlisted number
// gives an empty string.
std::string CipherSuiteName(uint16_t suite) {
  // The suites a TLS 1.2 client of GnuTLS may agree on, and TLS 1.3's.
  static const std::pair<uint16_t, const char*> kSuites[] = {
      {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA"},
      {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA"},
      {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256"},
      {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384"},
      {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256"},
      {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384"},
      {0x1301, "TLS_AES_128_GCM_SHA256"},
      {0x1302, "TLS_AES_256_GCM_SHA384"},
      {0x1303, "TLS_CHACHA20_POLY1305_SHA256"},
      {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
      {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
      {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
      {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
      {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
      {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
      {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
      {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
      {0xCCA8, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
      {0xCCA9, "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
      {0xCCAA, "TLS_DHE_RSA_WITH_CHACHA20_POLY1305_SHA256"},
  };
  for (const auto& [number, name] : kSuites) {
    if (number == suite)
      return name;
  }
  return std::string();
}

// Judges a finished handshake by the context's rules. GIO's enum is first turned into the
// protocol's wire number, because the limits are given in that form and compare in order: with
// version_min at 0x0303, TLS 1.1 (0x0302) is refused and TLS 1.2 meets the limit. Both limits are
// inclusive.
bool TlsConnectionAllowed(const mojom::SSLConfig& config,
                          GTlsProtocolVersion version,
                          const char* suite) {
  uint16_t wire = 0;
  switch (version) {
    case G_TLS_PROTOCOL_VERSION_SSL_3_0:
      wire = 0x0300;
      break;
    case G_TLS_PROTOCOL_VERSION_TLS_1_0:
      wire = 0x0301;
      break;
    case G_TLS_PROTOCOL_VERSION_TLS_1_1:
      wire = 0x0302;
      break;
    case G_TLS_PROTOCOL_VERSION_TLS_1_2:
      wire = 0x0303;
      break;
    case G_TLS_PROTOCOL_VERSION_TLS_1_3:
      wire = 0x0304;
      break;
    default:
      // DTLS or a version GIO cannot name: not one the rules allow.
      return false;
  }
  if (wire < config.version_min || wire > config.version_max)
    return false;
  // Without a suite name there is nothing to compare, and the version range alone decides.
  if (!suite)
    return true;
  for (uint16_t disabled : config.disabled_cipher_suites) {
    const std::string name = CipherSuiteName(disabled);
    // A disabled number missing from the table has an empty name and is passed over.
    if (!name.empty() && name == suite)
      return false;
  }
  return true;
}

// A 303 turns every method but HEAD into GET, 301 and 302 do so for POST alone, and 307 and 308
// keep the method. OnResponse announces the result and FollowRedirect computes it again from the
// same status and method, so the two agree.
std::string RedirectMethod(int status_code, const std::string& method) {
  if (status_code == 303 && method != "HEAD")
    return "GET";
  if ((status_code == 301 || status_code == 302) && method == "POST")
    return "GET";
  return method;
}

// url_ is read from the member request_, as the parameter has been moved from by then; request_
// therefore has to stay declared before url_. The URL also opens url_list_, to which
// FollowRedirect adds each further one.
URLLoader::URLLoader(NetworkContext* context,
                     const FactoryInfo& factory,
                     mojo::PendingReceiver<mojom::URLLoader> receiver,
                     mojom::URLRequestPtr request,
                     mojo::PendingRemote<mojom::URLLoaderClient> client)
    : context_(context),
      factory_(factory),
      receiver_(this, std::move(receiver)),
      client_(std::move(client)),
      request_(std::move(request)),
      url_(request_->url) {
  url_list_.push_back(url_.spec());
  // Nobody waits for it any more: it ends.
  auto gone = base::BindOnce(
      [](URLLoader* loader) { loader->Complete(net::ERR_ABORTED); },
      base::Unretained(this));
  // The handler belongs to a member and goes away with the loader, which is why a raw pointer is
  // enough here and for client_ below.
  receiver_.set_disconnect_handler(std::move(gone));
  client_.set_disconnect_handler(base::BindOnce(
      [](URLLoader* loader) { loader->Complete(net::ERR_ABORTED); },
      base::Unretained(this)));
  // Only the browser's own (trusted) loads may answer for themselves.
  if (request_->observer && !factory_.initiator && factory_.process_id == 0)
    observer_.Bind(std::move(request_->observer));
  // Cleared also when it was not bound, so an observer that came with any other request is
  // dropped.
  request_->observer.reset();
  if (request_->chunked_body) {
    chunked_getter_.Bind(std::move(request_->chunked_body));
    chunked_ = true;
  }
  request_->chunked_body.reset();
  // Zero in log_source_ means that there is no id yet. LogEvent asks for one if capturing starts
  // later, and Complete logs nothing without one.
  if (context_->net_log()->IsCapturing())
    log_source_ = context_->net_log()->NextSourceId();
}

// The shared source id ties a load's events together. Start logs REQUEST_ALIVE with phase 1 and
// Complete logs it again with phase 2.
void URLLoader::LogEvent(const char* type, int phase,
                         base::Value::Dict params) {
  NetLog* log = context_->net_log();
  if (!log->IsCapturing())
    return;
  if (!log_source_)
    log_source_ = log->NextSourceId();
  log->AddEvent(type, log_source_, static_cast<NetLog::Phase>(phase),
                std::move(params));
}

// The chunked body streams from its pipe into the message as the source
// writes it; the source's size answer only says whether it ended well.
void URLLoader::StartChunkedBody() {
  // Runs from Start, before the first message is built. If the pipe cannot be made, the load is
  // already complete on return, and Start checks done_ for that.
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  if (mojo::CreateDataPipe(256 * 1024, producer, consumer) != MOJO_RESULT_OK) {
    Complete(net::ERR_INSUFFICIENT_RESOURCES);
    return;
  }
  // The answer can come after the load has ended, hence the weak pointer. A status other than OK
  // ends the load at once; the size is not used, as the body goes out chunked.
  chunked_getter_->GetSize(base::BindOnce(
      [](base::WeakPtr<URLLoader> loader, int32_t status, uint64_t size) {
        if (loader && status != net::OK)
          loader->Complete(status);
      },
      weak_factory_.GetWeakPtr()));
  chunked_getter_->StartReading(std::move(producer));
  // The pipe is a non-blocking pipe(2): GIO reads it as it fills.
  mojo::PlatformHandle fd =
      mojo::UnwrapPlatformHandle(mojo::ScopedHandle(consumer.release()));
  // TRUE hands the descriptor over to the stream, which closes it along with itself.
  chunked_stream_ = g_unix_input_stream_new(fd.TakeFD().release(), TRUE);
}

// static
void URLLoader::OnWroteBodyData(SoupMessage* message, guint chunk_size,
                                gpointer data) {
  // libsoup passes the size of one chunk, not a running total, so the sum is kept here.
  // StartMessage sets it back to zero when it attaches a body.
  auto* loader = static_cast<URLLoader*>(data);
  loader->upload_sent_ += chunk_size;
  if (!loader->observer_.is_bound())
    return;
  // A streamed body's total is what went so far.
  const int64_t total = loader->request_->body
                            ? static_cast<int64_t>(loader->request_->body->size())
                            : loader->upload_sent_;
  loader->observer_->OnUploadProgress(loader->upload_sent_, total);
}

// Cancels pending work first, then cuts the signal handlers that carry a raw pointer to the
// loader: the session or a pending call may hold its own reference to a message or stream, which
// then outlives the loader. Handlers connected without user data stay in place, as they use
// nothing but the message.
URLLoader::~URLLoader() {
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (message_) {
    g_signal_handlers_disconnect_by_data(message_, this);
    g_object_unref(message_);
  }
  if (caching_stream_) {
    g_signal_handlers_disconnect_by_data(caching_stream_, this);
    g_object_unref(caching_stream_);
  }
  if (stream_)
    g_object_unref(stream_);
  if (chunked_stream_)
    g_object_unref(chunked_stream_);
  if (preflight_) {
    g_signal_handlers_disconnect_by_data(preflight_, this);
    g_object_unref(preflight_);
  }
}

// Loads without an initiator keep all their headers. Otherwise forbidden names go, unless
// browser_written_headers_ is set; even then those that frame the message go. Start and
// FollowRedirect both filter through this.
bool URLLoader::DropsHeader(const std::string& name) const {
  if (!factory_.initiator || !IsForbiddenRequestHeader(name))
    return false;
  return !browser_written_headers_ ||
         IsMessageFramingHeader(base::ToLowerASCII(name));
}

// Checks what can be decided without the network, then starts the message. Each failed check
// completes the load and returns at once, since Complete has by then given the loader up for
// removal.
void URLLoader::Start() {
  request_start_ = NowMicros();
  if (!url_.is_valid() || !url_.SchemeIsHTTPOrHTTPS()) {
    Complete(net::ERR_INVALID_URL);
    return;
  }
  if (const mojom::NetworkConditions* conditions =
          context_->network_conditions();
      conditions && conditions->offline) {
    Complete(net::ERR_INTERNET_DISCONNECTED);
    return;
  }
  // A frame's requests come from the frame's origin as the browser knows
  // it, whatever the renderer wrote.
  if (factory_.initiator)
    request_->request_initiator = factory_.initiator->Serialize();
  // An https document loads no http subresources unless the page allows it.
  if (factory_.initiator && factory_.initiator->scheme() == "https" &&
      url_.SchemeIs("http") && !factory_.allow_insecure_content &&
      !factory_.disable_web_security) {
    Complete(net::ERR_BLOCKED_BY_CLIENT);
    return;
  }
  // A method is a token; pages may not tunnel or trace.
  const std::string method = base::ToUpperASCII(request_->method);
  // The upper-case copy serves only this comparison, so that "trace" is caught as well; the
  // request keeps its method as written.
  if (!IsValidHeaderName(request_->method) ||
      (factory_.initiator &&
       (method == "CONNECT" || method == "TRACE" || method == "TRACK"))) {
    Complete(net::ERR_METHOD_NOT_SUPPORTED);
    return;
  }
  // Pages' headers as the web allows them: malformed ones fail the request,
  // forbidden ones are dropped.
  std::vector<mojom::HttpHeaderPtr> headers;
  // Validity is tested before DropsHeader, so a malformed header fails the request even if its
  // name would have been dropped anyway.
  for (auto& header : request_->headers) {
    if (!IsValidHeaderName(header->name) ||
        !IsValidHeaderValue(header->value)) {
      Complete(net::ERR_INVALID_ARGUMENT);
      return;
    }
    if (DropsHeader(header->name))
      continue;
    headers.push_back(std::move(header));
  }
  request_->headers = std::move(headers);
  // Without an HTTP cache (a partition in memory) nothing is stored.
  if ((request_->load_flags & net::LOAD_ONLY_FROM_CACHE) &&
      !(request_->load_flags &
        (net::LOAD_DISABLE_CACHE | net::LOAD_BYPASS_CACHE |
         net::LOAD_VALIDATE_CACHE)) &&
      !context_->has_http_cache()) {
    // The three flags excluded above also win over LOAD_ONLY_FROM_CACHE in StartMessage, so a
    // request that has one of them takes that path and is not a miss here.
    Complete(net::ERR_CACHE_MISS);
    return;
  }
  LogEvent("REQUEST_ALIVE", 1,
           base::Value::Dict().Set("url", url_.spec())
               .Set("method", request_->method));
  if (chunked_)
    StartChunkedBody();
  // StartChunkedBody may have completed the load. Reading done_ still works then, because the
  // loader is destroyed only after the current dispatch.
  if (!done_)
    StartMessage();
}

// Looks at the current url_, so the answer can change from one redirect to the next. True also
// means that request_initiator is set, which SendPreflight and OnResponse rely on when they
// dereference it.
bool URLLoader::IsCorsRequest() const {
  return request_->mode == mojom::RequestMode::kCors &&
         request_->request_initiator && factory_.initiator &&
         !factory_.disable_web_security &&
         !url::Origin::Create(url_).IsSameOriginWith(*factory_.initiator);
}

// Same-origin credentials count as none here, because the callers ask about cross-origin requests.
bool URLLoader::WithCredentials() const {
  return request_->credentials_mode == mojom::CredentialsMode::kInclude;
}

// Asks the server with OPTIONS whether the real request may follow. StartMessage calls this only
// when IsCorsRequest holds, and makes sure that cancellable_ exists. OnPreflight takes the answer
// and goes back to StartMessage.
void URLLoader::SendPreflight() {
  if (preflight_)
    g_object_unref(preflight_);
  preflight_ = soup_message_new("OPTIONS", url_.spec().c_str());
  if (!preflight_) {
    Complete(net::ERR_INVALID_URL);
    return;
  }
  // A redirect is not followed, and its status then fails OnPreflight's test for 200 to 299.
  soup_message_add_flags(preflight_, SOUP_MESSAGE_NO_REDIRECT);
  // A preflight carries no credentials.
  soup_message_disable_feature(preflight_, SOUP_TYPE_COOKIE_JAR);
  soup_message_disable_feature(preflight_, SOUP_TYPE_AUTH_MANAGER);
  SoupMessageHeaders* headers = soup_message_get_request_headers(preflight_);
  soup_message_headers_replace(headers, "Origin",
                               request_->request_initiator->c_str());
  soup_message_headers_replace(headers, "Access-Control-Request-Method",
                               request_->method.c_str());
  // Sorted and without duplicates: "X-B", "x-a" and "X-b" become "x-a,x-b". Safelisted headers are
  // left out, and if no others remain the header is not sent.
  std::vector<std::string> names;
  for (const auto& header : request_->headers) {
    if (!IsCorsSafelistedHeader(*header))
      names.push_back(base::ToLowerASCII(header->name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (!names.empty()) {
    soup_message_headers_replace(headers, "Access-Control-Request-Headers",
                                 base::JoinString(names, ",").c_str());
  }
  g_signal_connect(preflight_, "accept-certificate",
                   G_CALLBACK(&URLLoader::OnAcceptCertificate), this);
  // The finish call runs even when the loader is gone, since it hands over the bytes that have to
  // be released.
  soup_session_send_and_read_async(
      context_->session(), preflight_, G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
        if (hold->loader) {
          hold->loader->OnPreflight(source, result);
          return;
        }
        GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source),
                                                          result, nullptr);
        if (bytes)
          g_bytes_unref(bytes);
      },
      new Hold{weak_factory_.GetWeakPtr()});
}

// Only the status and the headers count; the body is released unread. A transport failure reports
// its own error, a refusal by the server ERR_FAILED.
void URLLoader::OnPreflight(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GBytes* bytes =
      soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  if (!bytes) {
    const int net_error = NetErrorFromGError(error);
    g_error_free(error);
    Complete(net_error);
    return;
  }
  g_bytes_unref(bytes);
  const int status = static_cast<int>(soup_message_get_status(preflight_));
  SoupMessageHeaders* headers = soup_message_get_response_headers(preflight_);
  const bool credentials = WithCredentials();
  if (status < 200 || status > 299 ||
      !CorsAllows(headers, *request_->request_initiator, credentials) ||
      !CorsPreflightAllows(headers, request_->method, request_->headers,
                           credentials)) {
    // Refused: the request itself is never sent.
    Complete(net::ERR_FAILED);
    return;
  }
  // Makes StartMessage go past the preflight this time. It stays set for a retry after a
  // certificate question, and FollowRedirect clears it for the next URL.
  preflight_done_ = true;
  StartMessage();
}

// Builds a new message from request_ and url_. This runs for the first send, after a preflight,
// after an accepted certificate and after a redirect, so state that belongs to one message has to
// be reset or replaced here.
void URLLoader::StartMessage() {
  if (IsCorsRequest() && !preflight_done_ &&
      !IsCorsSimpleRequest(request_->method, request_->headers)) {
    // The preflight needs something to be cancelled by; the main message gets a new cancellable
    // further down.
    if (!cancellable_)
      cancellable_ = g_cancellable_new();
    SendPreflight();
    return;
  }
  if (message_) {
    // If libsoup still holds the old message, its signals must not reach the loader for a request
    // that is over.
    g_signal_handlers_disconnect_by_data(message_, this);
    g_object_unref(message_);
  }
  message_ = soup_message_new(request_->method.c_str(), url_.spec().c_str());
  if (!message_) {
    Complete(net::ERR_INVALID_URL);
    return;
  }
  // Redirects come back as responses, so that OnResponse can report them and the client decides.
  soup_message_add_flags(message_, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
  // Replacing, not appending, means that of two entries with the same name the later one is sent.
  for (const auto& header : request_->headers)
    soup_message_headers_replace(headers, header->name.c_str(),
                                 header->value.c_str());
  // What the request asks of the HTTP cache. The cache answers with what
  // it stores unless the request's headers tell it to go to the network.
  if (request_->load_flags & net::LOAD_DISABLE_CACHE) {
    // The cache looks stored answers up whatever the message disables: the
    // headers keep it from answering, the disabling from storing.
    soup_message_disable_feature(message_, SOUP_TYPE_CACHE);
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "Pragma", "no-cache");
  } else if (request_->load_flags & net::LOAD_BYPASS_CACHE) {
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "Pragma", "no-cache");
  } else if (request_->load_flags & net::LOAD_VALIDATE_CACHE) {
    // The cache may still answer with its entry, but only once the server has confirmed it.
    soup_message_headers_replace(headers, "Cache-Control", "max-age=0");
  } else if (request_->load_flags & (net::LOAD_SKIP_CACHE_VALIDATION |
                                     net::LOAD_ONLY_FROM_CACHE)) {
    // Any stored response, however old: the cache takes "max-stale" as
    // leave to answer with it. The directive is for the cache's lookup
    // only; a request that goes out carries its own Cache-Control.
    const char* own = soup_message_headers_get_one(headers, "Cache-Control");
    // Copied before the header is replaced, because the pointer leads into the header's own
    // storage. "no-transform" becomes "no-transform, max-stale", and OnStartingForStoredOnly puts
    // the original back if the request goes out.
    own_cache_control_ =
        own ? std::optional<std::string>(own) : std::nullopt;
    soup_message_headers_replace(
        headers, "Cache-Control",
        own && *own ? (std::string(own) + ", max-stale").c_str() : "max-stale");
    g_signal_connect(message_, "starting",
                     G_CALLBACK(&URLLoader::OnStartingForStoredOnly), this);
  }
  if (!request_->referrer.empty() &&
      !(GURL(request_->referrer).SchemeIs("https") && url_.SchemeIs("http"))) {
    soup_message_headers_replace(headers, "Referer",
                                 request_->referrer.c_str());
  }
  // Unlike IsCorsRequest this needs no initiator in the factory, so it also covers browser loads
  // that name a request_initiator.
  const bool cross_origin =
      request_->request_initiator &&
      !url::Origin::Create(url_).IsSameOriginWith(
          url::Origin::Create(GURL(*request_->request_initiator)));
  // Origin goes with cross-origin CORS requests and, whatever the mode, with methods other than
  // GET and HEAD: a same-origin POST carries it, a same-origin GET does not.
  if (request_->request_initiator &&
      ((request_->mode == mojom::RequestMode::kCors && cross_origin) ||
       (request_->method != "GET" && request_->method != "HEAD"))) {
    soup_message_headers_replace(headers, "Origin",
                                 request_->request_initiator->c_str());
  }
  const bool omit_credentials =
      request_->credentials_mode == mojom::CredentialsMode::kOmit ||
      (request_->credentials_mode == mojom::CredentialsMode::kSameOrigin &&
       cross_origin);
  // The browser's own loads may keep away from cookies (option 32).
  if (!factory_.initiator && factory_.process_id == 0 && (options_ & 32))
    soup_message_disable_feature(message_, SOUP_TYPE_COOKIE_JAR);
  // With the auth manager off, libsoup raises no "authenticate" signal, so a 401 is delivered as
  // an ordinary response.
  if (omit_credentials) {
    soup_message_disable_feature(message_, SOUP_TYPE_COOKIE_JAR);
    soup_message_disable_feature(message_, SOUP_TYPE_AUTH_MANAGER);
  }
  // Cookies of the page's site; a navigation's site is its own URL.
  GUri* first_party = g_uri_parse(
      request_->request_initiator && *request_->request_initiator != "null"
          ? request_->request_initiator->c_str()
          : url_.spec().c_str(),
      G_URI_FLAGS_NONE, nullptr);
  if (first_party) {
    soup_message_set_first_party(message_, first_party);
    soup_message_set_site_for_cookies(message_, first_party);
    g_uri_unref(first_party);
  }
  soup_message_set_is_top_level_navigation(
      message_, request_->destination == mojom::RequestDestination::kDocument);
  const bool streams_body = chunked_stream_ && !chunked_stream_used_;
  // GET and HEAD go out without a body even if the request has one.
  if ((request_->body || streams_body) && request_->method != "GET" &&
      request_->method != "HEAD") {
    if (streams_body) {
      // Unknown length: sent chunked. A stream goes once only.
      soup_message_set_request_body(message_, nullptr, chunked_stream_, -1);
      chunked_stream_used_ = true;
    } else {
      // g_bytes_new copies, so the message does not depend on request_->body, which FollowRedirect
      // may drop.
      GBytes* body =
          g_bytes_new(request_->body->data(), request_->body->size());
      soup_message_set_request_body_from_bytes(message_, nullptr, body);
      g_bytes_unref(body);
    }
    // Counts anew for this message, because a body kept in memory is sent from its start again
    // after a retry or redirect.
    upload_sent_ = 0;
    if (observer_.is_bound()) {
      g_signal_connect(message_, "wrote-body-data",
                       G_CALLBACK(&URLLoader::OnWroteBodyData), this);
    }
  }
  for (const auto& header : request_->headers) {
    if (browser_written_headers_ &&
        base::EqualsCaseInsensitiveASCII(header->name, "cookie")) {
      // The browser's listeners chose the cookies: the jar, which writes its
      // own as the message starts, does not override them.
      g_object_set_data_full(G_OBJECT(message_), "kestrune-cookie",
                             g_strdup(header->value.c_str()), g_free);
      // Connected to run after the ordinary handlers, the jar's among them, so the Cookie header
      // written here is the one that stays. The value belongs to the message, and the handler
      // needs no loader.
      g_signal_connect_after(
          message_, "starting",
          G_CALLBACK(+[](SoupMessage* message, gpointer) {
            soup_message_headers_replace(
                soup_message_get_request_headers(message), "Cookie",
                static_cast<const char*>(
                    g_object_get_data(G_OBJECT(message), "kestrune-cookie")));
          }),
          nullptr);
      continue;
    }
    if (!base::EqualsCaseInsensitiveASCII(header->name, "user-agent"))
      continue;
    // The session writes its own user agent as the message is queued; the
    // request's own one goes back in just before it is sent.
    g_object_set_data_full(G_OBJECT(message_), "kestrune-user-agent",
                           g_strdup(header->value.c_str()), g_free);
    g_signal_connect(message_, "starting",
                     G_CALLBACK(+[](SoupMessage* message, gpointer) {
                       soup_message_headers_replace(
                           soup_message_get_request_headers(message),
                           "User-Agent",
                           static_cast<const char*>(g_object_get_data(
                               G_OBJECT(message), "kestrune-user-agent")));
                     }),
                     nullptr);
  }
  // Before the jar's own handler, which the session connects as it queues
  // the message: a server cookie naming no SameSite is lax, as a script's
  // is (the jar alone would send it along with every cross-site request).
  g_signal_connect(message_, "got-headers",
                   G_CALLBACK(+[](SoupMessage* message, gpointer) {
                     SoupMessageHeaders* headers =
                         soup_message_get_response_headers(message);
                     // The same message can receive headers more than once, for instance when it
                     // is sent again with credentials. A record of the earlier response must not
                     // remain.
                     g_object_set_data(G_OBJECT(message), kReceivedHeadersKey,
                                       nullptr);
                     // The lines are copied first, because the header list must not change while
                     // it is being walked.
                     std::vector<std::string> lines;
                     bool changed = false;
                     soup_message_headers_foreach(
                         headers,
                         +[](const char* name, const char* value, gpointer out) {
                           if (g_ascii_strcasecmp(name, "Set-Cookie") == 0)
                             static_cast<std::vector<std::string>*>(out)
                                 ->push_back(value);
                         },
                         &lines);
                     for (std::string& line : lines) {
                       // "id=1; Path=/" becomes "id=1; Path=/; SameSite=Lax"; a line that names
                       // SameSite stays as it is.
                       if (!CookieLineNamesSameSite(line)) {
                         line += "; SameSite=Lax";
                         changed = true;
                       }
                     }
                     // Without a record MakeHead reports the message's own headers, which are then
                     // still as the server sent them.
                     if (!changed)
                       return;
                     // What the server sent is what the response reports.
                     auto* received = new ReceivedHeaders();
                     SoupMessageHeadersIter iter;
                     soup_message_headers_iter_init(&iter, headers);
                     const char* name;
                     const char* value;
                     while (soup_message_headers_iter_next(&iter, &name, &value))
                       received->emplace_back(name, value);
                     g_object_set_data_full(
                         G_OBJECT(message), kReceivedHeadersKey, received,
                         +[](gpointer data) {
                           delete static_cast<ReceivedHeaders*>(data);
                         });
                     // Removing the name takes out all its lines at once, so unchanged lines have
                     // to be appended again too, in their old order.
                     soup_message_headers_remove(headers, "Set-Cookie");
                     for (const std::string& line : lines)
                       soup_message_headers_append(headers, "Set-Cookie",
                                                   line.c_str());
                   }),
                   nullptr);
  // These handlers carry a raw pointer to the loader. The destructor and the next StartMessage
  // disconnect them by that pointer.
  g_signal_connect(message_, "accept-certificate",
                   G_CALLBACK(&URLLoader::OnAcceptCertificate), this);
  g_signal_connect(message_, "authenticate",
                   G_CALLBACK(&URLLoader::OnAuthenticate), this);
  g_signal_connect(message_, "request-certificate",
                   G_CALLBACK(&URLLoader::OnRequestCertificate), this);
  // OnNetworkEvent judges TLS handshakes, which plain http does not have.
  if (url_.SchemeIs("https")) {
    g_signal_connect(message_, "network-event",
                     G_CALLBACK(&URLLoader::OnNetworkEvent), this);
  }
  // The log shows the headers as set so far. Cookies from the jar and the session's own User-Agent
  // are added later and do not appear.
  if (context_->net_log()->IsCapturing()) {
    base::Value::List lines;
    lines.Append(request_->method + " " + url_.path() +
                 (url_.has_query() ? "?" + url_.query() : std::string()) +
                 " HTTP/1.1");
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      lines.Append(std::string(name) + ": " + value);
    LogEvent("URL_REQUEST_START_JOB", 1,
             base::Value::Dict().Set("url", url_.spec())
                 .Set("method", request_->method)
                 .Set("load_flags", request_->load_flags));
    LogEvent("HTTP_TRANSACTION_SEND_REQUEST_HEADERS", 0,
             base::Value::Dict().Set("headers", std::move(lines)));
  }
  // A cancelled GCancellable stays cancelled, so each main message gets a new one.
  if (cancellable_)
    g_object_unref(cancellable_);
  cancellable_ = g_cancellable_new();
  // A redirect or retry must not inherit these from the message before: with override_status_ left
  // set, ResponseStatus would report the old response's status.
  own_cookies_ = false;
  override_status_.reset();
  override_reason_.clear();
  // Either option is enough, because turning the jar off for a message stops it both from adding
  // cookies and from storing them. A message that already has the jar disabled, as with omitted
  // credentials, is left alone.
  if ((HeaderClientFor(kURLLoadOptionUseHeaderClientForRequest) ||
       HeaderClientFor(kURLLoadOptionUseHeaderClientForResponse)) &&
      context_->cookie_jar() &&
      !soup_message_is_feature_disabled(message_, SOUP_TYPE_COOKIE_JAR)) {
    // The browser's listeners see and may change the cookies: the jar's
    // work is done here, with what they answered, instead of behind them.
    own_cookies_ = true;
    soup_message_disable_feature(message_, SOUP_TYPE_COOKIE_JAR);
    SetCookieHeaderFromJar();
  }
  if (HeaderClientFor(kURLLoadOptionUseHeaderClientForRequest)) {
    AskBeforeSendHeaders();
    return;
  }
  SendWhenReady();
}

// The pointer is borrowed from the factory's header client. Null means that the option is not set
// or that there is no client, and the load goes on without asking.
mojom::TrustedURLLoaderHeaderClient* URLLoader::HeaderClientFor(
    uint32_t option) const {
  if (!(options_ & option) || !factory_.header_client)
    return nullptr;
  return factory_.header_client->get();
}

// Relies on the site and navigation details that StartMessage has put on the message. TRUE asks
// for HttpOnly cookies as well, since this is an HTTP request and not a script. The method and the
// navigation flag matter for SameSite=Lax cookies on cross-site requests.
void URLLoader::SetCookieHeaderFromJar() {
  // As the jar itself would, from the same record of the message.
  const std::string& method = request_->method;
  const bool safe = method == "GET" || method == "HEAD" ||
                    method == "OPTIONS" || method == "TRACE";
  GSList* cookies = soup_cookie_jar_get_cookie_list_with_same_site_info(
      context_->cookie_jar(), soup_message_get_uri(message_),
      soup_message_get_first_party(message_),
      soup_message_get_site_for_cookies(message_), TRUE, safe,
      soup_message_get_is_top_level_navigation(message_));
  SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
  // libsoup hands over the list together with its cookies; both are freed here once the header
  // text is made.
  if (cookies) {
    char* header = soup_cookies_to_cookie_header(cookies);
    soup_message_headers_replace(headers, "Cookie", header);
    g_free(header);
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  } else {
    soup_message_headers_remove(headers, "Cookie");
  }
}

// Gives the listener a copy of the headers and stops; the load goes on in
// OnBeforeSendHeadersAnswer. User-Agent is added to the copy if the request has none, because the
// session writes it only when the message is queued and the listener would not see it.
void URLLoader::AskBeforeSendHeaders() {
  SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
  std::vector<mojom::HttpHeaderPtr> list;
  bool named_agent = false;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    named_agent = named_agent || g_ascii_strcasecmp(name, "User-Agent") == 0;
    list.push_back(MakeHttpHeader(name, value));
  }
  // The session's own, written as the message is queued.
  const char* agent = soup_session_get_user_agent(context_->session());
  if (!named_agent && agent && *agent)
    list.push_back(MakeHttpHeader("User-Agent", agent));
  HeaderClientFor(kURLLoadOptionUseHeaderClientForRequest)
      ->OnBeforeSendHeaders(
          request_id_, std::move(list),
          base::BindOnce(&URLLoader::OnBeforeSendHeadersAnswer,
                         weak_factory_.GetWeakPtr()));
}

// A result other than OK ends the load with that code. No list means that the headers stay as they
// are; an empty list leaves only those that frame the message.
void URLLoader::OnBeforeSendHeadersAnswer(
    int32_t result,
    std::optional<std::vector<mojom::HttpHeaderPtr>> answer) {
  if (result != net::OK) {
    Complete(result);
    return;
  }
  if (answer) {
    // The answer is the whole set: what it leaves out does not go. HTTP
    // itself keeps the headers that frame the message.
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
    // Copied before the clear, which frees the strings the iterator points to.
    std::vector<std::pair<std::string, std::string>> framing;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      if (IsMessageFramingHeader(base::ToLowerASCII(name)))
        framing.emplace_back(name, value);
    }
    soup_message_headers_clear(headers);
    for (const auto& [framing_name, framing_value] : framing)
      soup_message_headers_append(headers, framing_name.c_str(),
                                  framing_value.c_str());
    for (const auto& header : *answer) {
      // Unlike in Start, a malformed header is skipped here and does not fail the request.
      if (!IsValidHeaderName(header->name) ||
          !IsValidHeaderValue(header->value) ||
          IsMessageFramingHeader(base::ToLowerASCII(header->name))) {
        continue;
      }
      // Appending keeps repeated names, which replacing would reduce to one.
      soup_message_headers_append(headers, header->name.c_str(),
                                  header->value.c_str());
      if (!base::EqualsCaseInsensitiveASCII(header->name, "user-agent"))
        continue;
      // The session would write its own over it as the message is queued.
      g_object_set_data_full(G_OBJECT(message_), "kestrune-user-agent",
                             g_strdup(header->value.c_str()), g_free);
      g_signal_connect(message_, "starting",
                       G_CALLBACK(+[](SoupMessage* message, gpointer) {
                         soup_message_headers_replace(
                             soup_message_get_request_headers(message),
                             "User-Agent",
                             static_cast<const char*>(g_object_get_data(
                                 G_OBJECT(message), "kestrune-user-agent")));
                       }),
                       nullptr);
    }
  }
  SendWhenReady();
}

// A latency of 100 ms and a 50,000-byte body at 100,000 bytes per second give 100,000 + 500,000
// microseconds. A rate of zero is left out, which also avoids the division, and a streamed body
// adds nothing. The wait applies to each main message, so a redirect waits again.
void URLLoader::SendWhenReady() {
  // Emulated conditions: the latency, and the time the body takes to go
  // up at the upload rate, pass before the request leaves.
  int64_t delay_us = 0;
  if (const mojom::NetworkConditions* conditions =
          context_->network_conditions()) {
    delay_us += static_cast<int64_t>(conditions->latency_ms * 1000);
    if (conditions->upload_throughput > 0 && request_->body) {
      delay_us += static_cast<int64_t>(
          static_cast<double>(request_->body->size()) * 1e6 /
          conditions->upload_throughput);
    }
  }
  if (delay_us > 0) {
    // The load may end during the wait; the weak pointer then makes the task do nothing.
    base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(&URLLoader::SendMessage, weak_factory_.GetWeakPtr()),
        base::Microseconds(delay_us));
    return;
  }
  SendMessage();
}

// static
void URLLoader::OnStartingForStoredOnly(SoupMessage* message, gpointer data) {
  auto* loader = static_cast<URLLoader*>(data);
  // A response from the cache comes without a connection.
  if (soup_message_get_connection_id(message) == 0)
    return;
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  // No stored value means that the request came without the header, so it is removed and not left
  // empty.
  if (loader->own_cache_control_)
    soup_message_headers_replace(headers, "Cache-Control",
                                 loader->own_cache_control_->c_str());
  else
    soup_message_headers_remove(headers, "Cache-Control");
  if (!(loader->request_->load_flags & net::LOAD_ONLY_FROM_CACHE))
    return;
  // Nothing stored: the request stops before anything of it is sent.
  loader->cache_miss_ = true;
  // Cancelling makes the send fail. The flag, set just before, lets OnSent report ERR_CACHE_MISS
  // instead of ERR_ABORTED.
  g_cancellable_cancel(loader->cancellable_);
}

// Hands the message to the session; OnSent runs once there is a response or an error. If the
// loader has gone by then, the callback still finishes the call and releases the stream, which
// would otherwise have no owner.
void URLLoader::SendMessage() {
  soup_session_send_async(
      context_->session(), message_, G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
        if (hold->loader) {
          hold->loader->OnSent(source, result);
          return;
        }
        GInputStream* stream =
            soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
        if (stream)
          g_object_unref(stream);
      },
      new Hold{weak_factory_.GetWeakPtr()});
}

// static
gboolean URLLoader::OnAcceptCertificate(SoupMessage* message,
                                        GTlsCertificate* certificate,
                                        GTlsCertificateFlags errors,
                                        gpointer data) {
  // Runs for a certificate that GIO has found fault with. FALSE makes the send fail with
  // G_TLS_ERROR_BAD_CERTIFICATE, and OnSent goes on from the bytes and flags kept here.
  auto* loader = static_cast<URLLoader*>(data);
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  std::vector<uint8_t> bytes;
  if (der) {
    bytes.assign(der->data, der->data + der->len);
    g_byte_array_unref(der);
  }
  // Looked up by host and certificate bytes together. This is where a yes recorded through
  // AcceptCertificate lets the retried message through.
  if (loader->context_->IsCertificateAccepted(loader->url_.host(), bytes))
    return TRUE;
  // Refused for now; the application's answer decides whether it is tried
  // again.
  loader->bad_certificate_ = std::move(bytes);
  loader->bad_certificate_flags_ = errors;
  return FALSE;
}

// static
gboolean URLLoader::OnAuthenticate(SoupMessage* message, SoupAuth* auth,
                                   gboolean retrying, gpointer data) {
  // TRUE makes libsoup hold the message until the SoupAuth is answered or cancelled; FALSE lets
  // the 401 or 407 through as the response. The limit of five covers the whole load, as the
  // counter is not reset for a redirect.
  auto* loader = static_cast<URLLoader*>(data);
  mojom::NetworkContextClient* client = loader->context_->client();
  if ((!client && !loader->observer_.is_bound()) ||
      loader->auth_attempts_ >= 5) {
    return FALSE;
  }
  // A streamed body is gone once sent: a retry would send an empty one, so
  // the 401/407 is delivered instead.
  if (loader->chunked_stream_used_)
    return FALSE;
  ++loader->auth_attempts_;
  auto info = std::make_unique<mojom::AuthChallengeInfo>();
  info->is_proxy = soup_auth_is_for_proxy(auth);
  info->scheme = base::ToLowerASCII(soup_auth_get_scheme_name(auth));
  // A challenge may lack a realm, and a std::string cannot be made from null.
  info->realm = soup_auth_get_realm(auth) ? soup_auth_get_realm(auth) : "";
  info->challenger = loader->url_.scheme() + "://" + loader->url_.host() +
                     ":" + std::to_string(loader->url_.EffectiveIntPort());
  std::vector<mojom::HttpHeaderPtr> headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter,
                                 soup_message_get_response_headers(message));
  const char* name;
  const char* value;
  while (soup_message_headers_iter_next(&iter, &name, &value))
    headers.push_back(MakeHttpHeader(name, value));
  // Keeps the challenge alive until OnAuthAnswer, which drops this reference. The answer needs the
  // SoupAuth alone, so it can come after the loader is gone.
  g_object_ref(auth);
  loader->LogEvent("AUTH_REQUIRED", 0,
                   base::Value::Dict().Set("scheme", info->scheme)
                       .Set("realm", info->realm));
  // A bound observer takes the question in place of the context's client.
  if (loader->observer_.is_bound()) {
    loader->observer_->OnAuthRequired(
        loader->url_.spec(), !retrying, std::move(info), std::move(headers),
        base::BindOnce(&URLLoader::OnAuthAnswer, auth));
    return TRUE;
  }
  client->OnAuthRequired(
      loader->factory_.process_id, loader->factory_.routing_id,
      loader->factory_.frame_tree_node_id, loader->url_.spec(), !retrying,
      std::move(info), std::move(headers),
      base::BindOnce(&URLLoader::OnAuthAnswer, auth));
  return TRUE;
}

// static
gboolean URLLoader::OnRequestCertificate(SoupMessage* message,
                                         GTlsClientConnection* connection,
                                         gpointer data) {
  // TRUE promises an answer: the handshake waits until soup_message_set_tls_client_certificate is
  // called. FALSE says that nobody here will give one.
  auto* loader = static_cast<URLLoader*>(data);
  NetworkContext* context = loader->context_;
  const std::string host_and_port =
      loader->url_.host() + ":" + std::to_string(loader->url_.EffectiveIntPort());
  // One answer per server for the life of the context, as for a page the
  // question is asked once.
  if (std::optional<GTlsCertificate*> known =
          context->ClientCertificateFor(host_and_port)) {
    // A stored null counts as an answer too: SetClientCertificate below is also called when no
    // identity was chosen.
    soup_message_set_tls_client_certificate(message, *known);
    return TRUE;
  }
  mojom::NetworkContextClient* client = context->client();
  if (!client)
    return FALSE;
  // The answer's callback releases this reference; the message has to last that long even if the
  // loader ends first.
  g_object_ref(message);
  // The answer comes through the context's own client pipe: it never runs
  // once the context is gone.
  client->OnCertificateRequested(
      loader->factory_.process_id, loader->factory_.routing_id,
      loader->factory_.frame_tree_node_id, host_and_port,
      base::BindOnce(
          [](NetworkContext* context, SoupMessage* message,
             std::string host_and_port, mojom::ClientIdentityPtr identity) {
            GTlsCertificate* certificate =
                identity ? CertificateFromIdentity(identity->certificate_der,
                                                   identity->private_key_der)
                         : nullptr;
            context->SetClientCertificate(host_and_port, certificate);
            soup_message_set_tls_client_certificate(message, certificate);
            // Drops the reference that CertificateFromIdentity returned.
            if (certificate)
              g_object_unref(certificate);
            g_object_unref(message);
          },
          context, message, host_and_port));
  return TRUE;
}

// Builds PEM text because g_tls_certificate_new_from_pem takes the certificate and its key from
// one string. Returns null if either part is empty or the text does not parse; otherwise the
// caller owns the result.
GTlsCertificate* CertificateFromIdentity(const std::vector<uint8_t>& der,
                                         const std::vector<uint8_t>& key) {
  auto pem = [](const char* label, const std::vector<uint8_t>& bytes) {
    gchar* base64 = g_base64_encode(bytes.data(), bytes.size());
    std::string text = std::string("-----BEGIN ") + label + "-----\n";
    // A PEM line holds at most 64 characters: 100 characters of base64 become one line of 64 and
    // one of 36.
    for (size_t i = 0, n = strlen(base64); i < n; i += 64)
      text += std::string(base64 + i, std::min<size_t>(64, n - i)) + "\n";
    text += std::string("-----END ") + label + "-----\n";
    g_free(base64);
    return text;
  };
  if (der.empty() || key.empty())
    return nullptr;
  const std::string text = pem("CERTIFICATE", der) + pem("PRIVATE KEY", key);
  return g_tls_certificate_new_from_pem(text.c_str(), -1, nullptr);
}

// static
void URLLoader::OnAuthAnswer(SoupAuth* auth, bool has_credentials,
                             const std::string& username,
                             const std::string& password) {
  // Either call lets the waiting message go on: with credentials it is sent again, after a cancel
  // the 401 or 407 is delivered.
  if (has_credentials)
    soup_auth_authenticate(auth, username.c_str(), password.c_str());
  else
    soup_auth_cancel(auth);
  g_object_unref(auth);
}

// Sorts out how a send ended. The two flags are looked at first because both come with a
// cancellation, which NetErrorFromGError would report as ERR_ABORTED. With a stream in hand, the
// certificate may still go to the verifier before BeforeResponse takes the response on.
void URLLoader::OnSent(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  GInputStream* stream =
      soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (tls_refused_) {
    g_clear_error(&error);
    if (stream) {
      g_input_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
    }
    Complete(net::ERR_SSL_VERSION_OR_CIPHER_MISMATCH);
    return;
  }
  if (!stream && cache_miss_) {
    g_clear_error(&error);
    Complete(net::ERR_CACHE_MISS);
    return;
  }
  if (!stream) {
    // Asked once per URL: certificate_asked_ prevents a second question if the retry fails the
    // same way, and the mapped flags are then the final error. FollowRedirect clears it.
    if (g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE) &&
        !certificate_asked_) {
      g_error_free(error);
      certificate_asked_ = true;
      const int cert_error = NetErrorFromTlsFlags(bad_certificate_flags_);
      // The application's verifier first: its verdict replaces ours.
      VerifyCertificate(cert_error, bad_certificate_,
                        base::BindOnce(&URLLoader::OnBadCertificateVerdict,
                                       weak_factory_.GetWeakPtr()));
      return;
    }
    const int net_error =
        g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE)
            ? NetErrorFromTlsFlags(bad_certificate_flags_)
            : NetErrorFromGError(error);
    g_error_free(error);
    Complete(net_error);
    return;
  }
  GTlsCertificate* peer = url_.SchemeIs("https")
                              ? soup_message_get_tls_peer_certificate(message_)
                              : nullptr;
  // Unlike the path above, this also covers certificates that GIO found nothing wrong with, so the
  // application's verifier can refuse those too.
  if (peer && context_->cert_verifier()) {
    GByteArray* der = nullptr;
    g_object_get(peer, "certificate", &der, nullptr);
    std::vector<uint8_t> bytes;
    if (der) {
      bytes.assign(der->data, der->data + der->len);
      g_byte_array_unref(der);
    }
    // Flags can be set on a connection that was let through, because OnAcceptCertificate may have
    // accepted the certificate all the same. Zero has to become OK here, as NetErrorFromTlsFlags
    // has no such result.
    const GTlsCertificateFlags errors =
        soup_message_get_tls_peer_certificate_errors(message_);
    const int default_error =
        errors ? NetErrorFromTlsFlags(errors) : static_cast<int>(net::OK);
    // The raw pointer holds because VerifyCertificate runs the callback either before it returns
    // or after testing a weak pointer of its own. The stream travels with the callback, which
    // closes it on a refusal.
    VerifyCertificate(
        default_error, std::move(bytes),
        base::BindOnce(
            [](URLLoader* loader, GInputStream* stream, int verdict) {
              if (verdict == net::OK) {
                loader->BeforeResponse(stream);
                return;
              }
              g_input_stream_close(stream, nullptr, nullptr);
              g_object_unref(stream);
              loader->Complete(verdict);
            },
            base::Unretained(this), stream));
    return;
  }
  BeforeResponse(stream);
}

// An override exists only when listeners replaced the response. The redirect logic and the
// reported head go by this value, not by the message's own.
int URLLoader::ResponseStatus() const {
  return override_status_ ? *override_status_
                          : static_cast<int>(soup_message_get_status(message_));
}

// Tests the status and not the reason, so an empty text from the listeners stays empty.
std::string URLLoader::ResponseReason() const {
  if (override_status_)
    return override_reason_;
  const char* reason = soup_message_get_reason_phrase(message_);
  return reason ? reason : "";
}

// Takes over the stream and passes it on to OnResponse or to the answer's callback. Cookies are
// stored only after the listeners have answered, since they may change Set-Cookie; without a
// listener that can be done at once.
void URLLoader::BeforeResponse(GInputStream* stream) {
  mojom::TrustedURLLoaderHeaderClient* client =
      HeaderClientFor(kURLLoadOptionUseHeaderClientForResponse);
  if (!client) {
    KeepResponseCookies();
    OnResponse(stream);
    return;
  }
  // What the server sent, as the response will report it.
  mojom::URLResponseHeadPtr head = MakeHead();
  // This head only gathers the values for the call; OnResponse makes another one after the answer.
  std::vector<mojom::HttpHeaderPtr> headers =
      head->headers ? std::move(*head->headers)
                    : std::vector<mojom::HttpHeaderPtr>();
  client->OnHeadersReceived(
      request_id_, head->http_status_code, head->status_text,
      std::move(headers), head->remote_ip,
      base::BindOnce(
          [](base::WeakPtr<URLLoader> loader, GInputStream* stream,
             int32_t result, bool replaced, int32_t status_code,
             const std::string& status_text,
             std::vector<mojom::HttpHeaderPtr> headers) {
            // The answer can come after the load has ended. The stream then has no other owner and
            // is closed here.
            if (!loader) {
              g_input_stream_close(stream, nullptr, nullptr);
              g_object_unref(stream);
              return;
            }
            loader->OnHeadersReceivedAnswer(stream, result, replaced,
                                            status_code, status_text,
                                            std::move(headers));
          },
          weak_factory_.GetWeakPtr(), stream));
}

void URLLoader::OnHeadersReceivedAnswer(
    GInputStream* stream,
    int32_t result,
    bool replaced,
    int32_t status_code,
    const std::string& status_text,
    std::vector<mojom::HttpHeaderPtr> answer) {
  if (result != net::OK) {
    g_input_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
    Complete(result);
    return;
  }
  if (replaced) {
    // The listeners' headers are the response's from here on: for the
    // cookies kept, a redirect followed, and what the client is told.
    SoupMessageHeaders* headers = soup_message_get_response_headers(message_);
    soup_message_headers_clear(headers);
    for (const auto& header : answer) {
      if (IsValidHeaderName(header->name) && IsValidHeaderValue(header->value))
        soup_message_headers_append(headers, header->name.c_str(),
                                    header->value.c_str());
    }
    // Otherwise MakeHead would prefer the stored record and report the server's headers instead of
    // the listeners'.
    g_object_set_data(G_OBJECT(message_), kReceivedHeadersKey, nullptr);
    override_status_ = status_code;
    override_reason_ = status_text;
  }
  KeepResponseCookies();
  OnResponse(stream);
}

// Does for the response what the jar, disabled on this message, would have done. Without
// own_cookies_ either the jar does the work itself or the load keeps no cookies, and there is
// nothing to do.
void URLLoader::KeepResponseCookies() {
  if (!own_cookies_)
    return;
  SoupMessageHeaders* headers = soup_message_get_response_headers(message_);
  std::vector<std::string> lines;
  soup_message_headers_foreach(
      headers,
      +[](const char* name, const char* value, gpointer out) {
        if (g_ascii_strcasecmp(name, "Set-Cookie") == 0)
          static_cast<std::vector<std::string>*>(out)->push_back(value);
      },
      &lines);
  GUri* uri = soup_message_get_uri(message_);
  // The "got-headers" handler has completed the server's lines, but listeners may have put in new
  // ones since, so the test is repeated.
  for (std::string& line : lines) {
    // As the jar keeps a server's cookie: one naming no SameSite is lax.
    if (!CookieLineNamesSameSite(line))
      line += "; SameSite=Lax";
    SoupCookie* cookie = soup_cookie_parse(line.c_str(), uri);
    if (!cookie)
      continue;
    // The jar takes the cookie over, so it is not freed here.
    soup_cookie_jar_add_cookie_full(context_->cookie_jar(), cookie, uri,
                                    soup_message_get_first_party(message_));
  }
}

// Runs the callback with the final verdict: the default if there is no verifier, a cached one if
// there is one for this host and certificate, or else the verifier's answer. The first two run it
// before this method returns, so the load may be complete by then.
void URLLoader::VerifyCertificate(int default_error,
                                  std::vector<uint8_t> der,
                                  base::OnceCallback<void(int)> done) {
  mojom::CertVerifierClient* verifier = context_->cert_verifier();
  if (!verifier) {
    std::move(done).Run(default_error);
    return;
  }
  const std::string host = url_.host();
  if (std::optional<int> verdict = context_->CachedVerdict(host, der)) {
    std::move(done).Run(*verdict);
    return;
  }
  // Moving the bytes into the callback within the same call could empty the vector before Verify
  // reads it, since the order in which arguments are evaluated is not fixed. The copy avoids that.
  const std::vector<uint8_t> copy = der;
  verifier->Verify(
      default_error, copy, host, default_error == net::OK,
      base::BindOnce(
          [](base::WeakPtr<URLLoader> loader, std::string host,
             std::vector<uint8_t> der, base::OnceCallback<void(int)> done,
             int32_t verdict) {
            if (!loader)
              return;
            // Stored before the callback runs: after an OK for a certificate that GIO refused, the
            // message is sent again and OnSent comes back to this method, where the cached verdict
            // can answer.
            loader->context_->CacheVerdict(host, std::move(der), verdict);
            std::move(done).Run(verdict);
          },
          weak_factory_.GetWeakPtr(), host, std::move(der), std::move(done)));
}

// An OK restarts the load with a new message, because the refused one has ended, and
// OnAcceptCertificate looks up what is recorded here. For another verdict the observer is asked,
// or else the context's client; with neither, the verdict becomes the load's error.
void URLLoader::OnBadCertificateVerdict(int verdict) {
  if (verdict == net::OK) {
    context_->AcceptCertificate(url_.host(), bad_certificate_);
    StartMessage();
    return;
  }
  if (observer_.is_bound()) {
    // Host and certificate are bound into the callback, so the answer applies to exactly what was
    // asked about.
    observer_->OnSSLCertificateError(
        url_.spec(), verdict,
        base::BindOnce(&URLLoader::OnCertificateAnswer,
                       weak_factory_.GetWeakPtr(), url_.host(),
                       bad_certificate_));
    return;
  }
  mojom::NetworkContextClient* client = context_->client();
  if (!client) {
    Complete(verdict);
    return;
  }
  // Never accepted without the application's answer; the load waits.
  client->OnSSLCertificateError(
      factory_.process_id, factory_.routing_id, factory_.frame_tree_node_id,
      url_.spec(), verdict, bad_certificate_,
      base::BindOnce(&URLLoader::OnCertificateAnswer,
                     weak_factory_.GetWeakPtr(), url_.host(),
                     bad_certificate_));
}

// Takes the answer of the observer and of the client alike. OK accepts the certificate for the
// host and builds the message anew; another code ends the load with it.
void URLLoader::OnCertificateAnswer(std::string host,
                                    std::vector<uint8_t> der,
                                    int32_t net_error) {
  if (net_error != net::OK) {
    Complete(net_error);
    return;
  }
  context_->AcceptCertificate(host, std::move(der));
  StartMessage();
}

// Describes the current response for a redirect, a listener or the final answer. It reads
// message_, so it must run before the next StartMessage replaces that. request_start_ dates from
// Start, so the time span covers earlier redirects as well.
mojom::URLResponseHeadPtr URLLoader::MakeHead() {
  auto head = std::make_unique<mojom::URLResponseHead>();
  head->request_start = request_start_;
  head->response_start = NowMicros();
  head->http_status_code = ResponseStatus();
  head->status_text = ResponseReason();
  head->url_list = url_list_;
  if (GSocketAddress* remote = soup_message_get_remote_address(message_)) {
    if (G_IS_INET_SOCKET_ADDRESS(remote)) {
      gchar* text = g_inet_address_to_string(g_inet_socket_address_get_address(
          G_INET_SOCKET_ADDRESS(remote)));
      head->remote_ip = text ? text : "";
      g_free(text);
    }
  }
  // A version not listed here leaves the head's default numbers in place.
  switch (soup_message_get_http_version(message_)) {
    case SOUP_HTTP_1_0:
      head->http_version_major = 1;
      head->http_version_minor = 0;
      break;
    case SOUP_HTTP_1_1:
      head->http_version_major = 1;
      head->http_version_minor = 1;
      break;
    case SOUP_HTTP_2_0:
      head->http_version_major = 2;
      head->http_version_minor = 0;
      break;
  }
  SoupMessageHeaders* response = soup_message_get_response_headers(message_);
  std::vector<mojom::HttpHeaderPtr> headers;
  // A record exists only if cookie lines were changed on arrival.
  if (const auto* received = static_cast<const ReceivedHeaders*>(
          g_object_get_data(G_OBJECT(message_), kReceivedHeadersKey))) {
    for (const auto& [name, value] : *received)
      headers.push_back(MakeHttpHeader(name, value));
  } else {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, response);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      headers.push_back(MakeHttpHeader(name, value));
  }
  head->headers = std::move(headers);
  const goffset length = soup_message_headers_get_content_length(response);
  // -1 says that the length is not known, as with a chunked response.
  head->content_length =
      soup_message_headers_get_encoding(response) == SOUP_ENCODING_CONTENT_LENGTH
          ? static_cast<int64_t>(length)
          : -1;
  GHashTable* params = nullptr;
  // libsoup puts the parameters into a table it allocates, which is freed below. "Text/HTML;
  // charset=UTF-8" gives "text/html" and "utf-8".
  const char* type = soup_message_headers_get_content_type(response, &params);
  head->mime_type = type ? base::ToLowerASCII(type) : "";
  if (params) {
    const char* charset =
        static_cast<const char*>(g_hash_table_lookup(params, "charset"));
    head->charset = charset ? base::ToLowerASCII(charset) : "";
    g_hash_table_destroy(params);
  }
  return head;
}

// Decides between refusal, redirect and body. The CORS test comes first, so redirects are tested
// as well, and a refused response reaches the client neither as a head nor as a body.
void URLLoader::OnResponse(GInputStream* stream) {
  const int status = ResponseStatus();
  SoupMessageHeaders* response = soup_message_get_response_headers(message_);
  if (IsCorsRequest() &&
      !CorsAllows(response, *request_->request_initiator, WithCredentials())) {
    // The page may not read it; nothing of it reaches the renderer.
    g_input_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
    Complete(net::ERR_FAILED);
    return;
  }
  if (context_->net_log()->IsCapturing()) {
    base::Value::List lines;
    const char* reason = soup_message_get_reason_phrase(message_);
    lines.Append("HTTP/1.1 " + std::to_string(status) + " " +
                 (reason ? reason : ""));
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, response);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      lines.Append(std::string(name) + ": " + value);
    LogEvent("HTTP_TRANSACTION_READ_RESPONSE_HEADERS", 0,
             base::Value::Dict().Set("headers", std::move(lines)));
  }
  // A redirect status without Location is delivered as an ordinary response, and so are 300 and
  // 304; a 304 answers a conditional request and leads nowhere else.
  const char* location = soup_message_headers_get_one(response, "Location");
  if (SOUP_STATUS_IS_REDIRECTION(status) && location && status != 304 &&
      status != 300) {
    g_input_stream_close(stream, nullptr, nullptr);
    g_object_unref(stream);
    const GURL target = ResolveURL(url_, location);
    // Start's test of the URL is not run again for a redirect, so the target is tested here.
    if (!target.is_valid() || !target.SchemeIsHTTPOrHTTPS()) {
      Complete(net::ERR_UNSAFE_REDIRECT);
      return;
    }
    if (++redirects_ > kMaxRedirects) {
      Complete(net::ERR_TOO_MANY_REDIRECTS);
      return;
    }
    auto info = std::make_unique<mojom::URLRedirectInfo>();
    info->status_code = status;
    info->new_method = RedirectMethod(status, request_->method);
    info->new_url = target.spec();
    // No referrer from https to http.
    info->new_referrer =
        GURL(request_->referrer).SchemeIs("https") && target.SchemeIs("http")
            ? std::string()
            : request_->referrer;
    // From here the load rests until the client calls FollowRedirect, which fails the load if this
    // flag is not set. The old message stays, because its status and Location are read again
    // there.
    waiting_for_redirect_ = true;
    LogEvent("URL_REQUEST_REDIRECT_JOB", 0,
             base::Value::Dict().Set("location", target.spec()));
    mojom::URLResponseHeadPtr head = MakeHead();
    client_->OnReceiveRedirect(std::move(info), std::move(head));
    return;
  }

  stream_ = stream;
  // The cache's stream may lie under filters such as a decoder, and libsoup does not make its type
  // public, so it is recognised by its signal.
  for (GInputStream* under = stream; under;
       under = G_IS_FILTER_INPUT_STREAM(under)
                   ? g_filter_input_stream_get_base_stream(
                         G_FILTER_INPUT_STREAM(under))
                   : nullptr) {
    if (!g_signal_lookup("caching-finished", G_OBJECT_TYPE(under)))
      continue;
    // This reference keeps the stream valid until the destructor has disconnected the handler.
    caching_stream_ = G_INPUT_STREAM(g_object_ref(under));
    // Storing and reading can finish in either order. If the body has ended already, the load
    // completes here; otherwise OnReadResult finds caching_done_ set.
    g_signal_connect(
        caching_stream_, "caching-finished",
        G_CALLBACK(+[](GObject*, gsize, GError*, gpointer data) {
          auto* loader = static_cast<URLLoader*>(data);
          loader->caching_done_ = true;
          if (loader->ended_reading_)
            loader->Complete(net::OK);
        }),
        this);
    break;
  }
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  // Large bodies stream faster through a larger pipe; small ones (most of
  // a page's) keep to the smaller one, so that many at once stay within
  // what the system lets one user have in pipes.
  const goffset length = soup_message_headers_get_content_length(response);
  const bool large =
      soup_message_headers_get_encoding(response) !=
          SOUP_ENCODING_CONTENT_LENGTH ||
      length > static_cast<goffset>(kSmallBodyPipe);
  if (mojo::CreateDataPipe(large ? kLargeBodyPipe : kSmallBodyPipe, producer,
                           consumer) != MOJO_RESULT_OK) {
    Complete(net::ERR_INSUFFICIENT_RESOURCES);
    return;
  }
  producer_ = std::make_unique<mojo::DataPipeProducer>(std::move(producer));
  // The client gets the reading end before the first byte is written, so it can empty the pipe
  // while the body is still arriving.
  client_->OnReceiveResponse(MakeHead(), std::move(consumer));
  if (request_->method == "HEAD") {
    Complete(net::OK);
    return;
  }
  ReadMore();
}

// Rewrites request_ for the next URL and starts it. Status and Location still come from the old
// message, and url_ changes only after it has served as the base. OnResponse resolved the same
// pair, so the target is the one it tested and announced.
void URLLoader::FollowRedirect(
    const std::vector<std::string>& removed_headers,
    std::vector<mojom::HttpHeaderPtr> modified_headers) {
  if (!waiting_for_redirect_) {
    // Only after OnReceiveRedirect; anything else is a broken client.
    Complete(net::ERR_INVALID_ARGUMENT);
    return;
  }
  waiting_for_redirect_ = false;
  const int status = ResponseStatus();
  const std::string method = RedirectMethod(status, request_->method);
  if (method != request_->method) {
    // A request that turned into GET loses its body and what described it.
    request_->body.reset();
    std::erase_if(request_->headers, [](const mojom::HttpHeaderPtr& header) {
      const std::string name = base::ToLowerASCII(header->name);
      return name == "content-type" || name == "content-length" ||
             name == "content-encoding" || name == "content-language" ||
             name == "content-location";
    });
  }
  // A method that changed to GET needs no body, so only a repeat with the same method is refused.
  if (chunked_stream_used_ && method == request_->method) {
    // The body would have to go again, and a stream cannot.
    Complete(net::ERR_UPLOAD_STREAM_REWIND_NOT_SUPPORTED);
    return;
  }
  request_->method = method;
  const GURL target =
      ResolveURL(url_, soup_message_headers_get_one(
                           soup_message_get_response_headers(message_),
                           "Location"));
  if (!url::Origin::Create(target).IsSameOriginWith(url::Origin::Create(url_))) {
    // Credentials of one origin do not go to another.
    std::erase_if(request_->headers, [](const mojom::HttpHeaderPtr& header) {
      return base::ToLowerASCII(header->name) == "authorization";
    });
  }
  // Matches the new_referrer that OnResponse announced.
  if (GURL(request_->referrer).SchemeIs("https") && target.SchemeIs("http"))
    request_->referrer.clear();
  // Removal comes before the additions, so a name in both lists ends up with its new value.
  for (const std::string& name : removed_headers) {
    std::erase_if(request_->headers, [&](const mojom::HttpHeaderPtr& header) {
      return base::EqualsCaseInsensitiveASCII(header->name, name);
    });
  }
  for (auto& header : modified_headers) {
    if (!IsValidHeaderName(header->name) ||
        !IsValidHeaderValue(header->value) ||
        DropsHeader(header->name)) {
      continue;
    }
    // The old entry goes first, because names compare without case and the request should not hold
    // both "X-A" and "x-a".
    std::erase_if(request_->headers, [&](const mojom::HttpHeaderPtr& old) {
      return base::EqualsCaseInsensitiveASCII(old->name, header->name);
    });
    request_->headers.push_back(std::move(header));
  }
  url_ = target;
  url_list_.push_back(url_.spec());
  request_->url = url_.spec();
  // The next URL gets its own certificate question and, where needed, its own preflight.
  certificate_asked_ = false;
  preflight_done_ = false;
  StartMessage();
}

// Reads one piece of the body, at once if the stream has data ready and otherwise asynchronously.
// Its other half is OnWritten, which continues only when the piece is in the pipe, so one read or
// write is under way at a time and one buffer is enough.
void URLLoader::ReadMore() {
  if (!read_buffer_) {
    // A body of known small length reads into a buffer its size (each
    // loader has its own: a large one per request costs more than its
    // read); the others into one large enough for the fastest network.
    const goffset length = soup_message_headers_get_content_length(
        soup_message_get_response_headers(message_));
    const bool known =
        soup_message_headers_get_encoding(soup_message_get_response_headers(
            message_)) == SOUP_ENCODING_CONTENT_LENGTH;
    // A 1,000-byte body gets 16,384 bytes, a 100,000-byte body gets exactly its size, and a body
    // of 1 MiB gets 262,144.
    const size_t size =
        known ? static_cast<size_t>(std::clamp<goffset>(
                    length, kSmallReadSize, static_cast<goffset>(kReadSize)))
              : kReadSize;
    read_buffer_ = std::make_shared<URLLoaderReadBuffer>(size);
  }
  // What the stream holds already is taken now: a small body, its end
  // and the completion then go out in this same turn of the loop, not one
  // turn each.
  if (immediate_reads_ < kMaxImmediateReads && G_IS_POLLABLE_INPUT_STREAM(stream_) &&
      g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream_))) {
    GError* error = nullptr;
    const gssize read = g_pollable_input_stream_read_nonblocking(
        G_POLLABLE_INPUT_STREAM(stream_), read_buffer_->data.get(),
        read_buffer_->size, cancellable_, &error);
    // Zero, the end of the body, is a result too. OnReadResult takes over a real error and frees
    // it; WOULD_BLOCK alone leads on to the asynchronous read.
    if (read >= 0 || !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      ++immediate_reads_;
      OnReadResult(read, error);
      return;
    }
    g_error_free(error);
  }
  // Going through the loop starts a new run of immediate reads.
  immediate_reads_ = 0;
  // GIO writes into the buffer while the read is pending, so the hold keeps it alive even if the
  // loader is destroyed meanwhile.
  struct ReadHold {
    base::WeakPtr<URLLoader> loader;
    std::shared_ptr<URLLoaderReadBuffer> buffer;
  };
  g_input_stream_read_async(
      stream_, read_buffer_->data.get(), read_buffer_->size,
      G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ReadHold> hold(static_cast<ReadHold*>(data));
        if (hold->loader)
          hold->loader->OnRead(source, result);
        else
          g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
      },
      new ReadHold{weak_factory_.GetWeakPtr(), read_buffer_});
}

void URLLoader::OnRead(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  const gssize read =
      g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  OnReadResult(read, error);
}

// The common end of both kinds of read. A negative count comes with an error, which is freed here;
// zero is the end of the body; anything more goes into the pipe, and OnWritten continues.
void URLLoader::OnReadResult(gssize read, GError* error) {
  if (read < 0) {
    const int net_error = NetErrorFromGError(error);
    g_error_free(error);
    Complete(net_error);
    return;
  }
  if (read == 0) {
    // What the cache is storing becomes an answer a moment later; the
    // client that asks again at once gets it.
    ended_reading_ = true;
    // The signal or the two-second timer completes the load, whichever comes first. A timer that
    // fires later finds its weak pointer empty.
    if (caching_stream_ && !caching_done_) {
      // A store that never says it is done does not hold the load.
      base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE,
          base::BindOnce(
              [](base::WeakPtr<URLLoader> loader) {
                if (loader)
                  loader->Complete(net::OK);
              },
              weak_factory_.GetWeakPtr()),
          base::Seconds(2));
      return;
    }
    Complete(net::OK);
    return;
  }
  // Counted before the write, so the totals in Complete include a piece that is still on its way
  // into the pipe.
  body_bytes_ += static_cast<int64_t>(read);
  // A body comes in many reads: each is one chunk of the same pipe (a
  // plain Write would close the pipe after the first).
  producer_->WriteChunk(
      std::make_unique<ReadBufferSource>(read_buffer_,
                                         static_cast<size_t>(read)),
      base::BindOnce(&URLLoader::OnWritten, weak_factory_.GetWeakPtr()));
}

// Runs when the chunk has gone into the pipe, so a slow reader holds back the next network read.
void URLLoader::OnWritten(MojoResult result) {
  if (result != MOJO_RESULT_OK) {
    // The reader went away: the body is not wanted.
    Complete(net::ERR_ABORTED);
    return;
  }
  // An emulated download rate: the next read waits until the bytes so far
  // would have taken that long.
  if (const mojom::NetworkConditions* conditions =
          context_->network_conditions();
      conditions && conditions->download_throughput > 0) {
    // The clock starts after the first chunk, while body_bytes_ counts from the first byte. At
    // 100,000 bytes per second, 50,000 bytes so far put the due time half a second after the
    // start. Working from the total, not the last chunk, keeps small delays from adding up.
    if (body_start_ == 0)
      body_start_ = NowMicros();
    const int64_t due =
        body_start_ + static_cast<int64_t>(static_cast<double>(body_bytes_) *
                                           1e6 /
                                           conditions->download_throughput);
    const int64_t now = NowMicros();
    if (due > now) {
      base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE,
          base::BindOnce(&URLLoader::ReadMore, weak_factory_.GetWeakPtr()),
          base::Microseconds(due - now));
      return;
    }
  }
  ReadMore();
}

// static
void URLLoader::OnNetworkEvent(SoupMessage* message,
                               GSocketClientEvent event,
                               GIOStream* connection,
                               gpointer data) {
  // The end of the handshake is the first moment at which the version and the cipher suite are
  // settled.
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKED ||
      !G_IS_TLS_CONNECTION(connection)) {
    return;
  }
  auto* loader = static_cast<URLLoader*>(data);
  const mojom::SSLConfig& config = loader->context_->ssl_config();
  GTlsConnection* tls = G_TLS_CONNECTION(connection);
  if (!TlsConnectionAllowed(config, g_tls_connection_get_protocol_version(tls),
                            g_tls_connection_get_ciphersuite_name(tls))) {
    // Nothing of the request goes over a connection the application
    // does not allow.
    loader->tls_refused_ = true;
    g_io_stream_close(connection, nullptr, nullptr);
    // The flag is set before this, so that OnSent, which the cancellation brings about, reports
    // ERR_SSL_VERSION_OR_CIPHER_MISMATCH.
    g_cancellable_cancel(loader->cancellable_);
  }
}

// Ends the load, for success as for failure. Several sources can report an end, such as a
// disconnect, a timer or a read, so repeated calls return at once. A caller should start nothing
// new after it.
void URLLoader::Complete(int net_error) {
  if (done_)
    return;
  done_ = true;
  // Lets go of the writing end before OnComplete is sent, so that no more of the body follows the
  // report.
  producer_.reset();
  if (log_source_) {
    base::Value::Dict params;
    if (net_error != net::OK)
      params.Set("net_error", net_error);
    LogEvent("URL_REQUEST_JOB_BYTES_READ", 0,
             base::Value::Dict().Set("byte_count",
                                     static_cast<double>(body_bytes_)));
    LogEvent("REQUEST_ALIVE", 2, std::move(params));
  }
  // With the client disconnected there is nobody to tell, but the clean-up below still has to run.
  if (client_.is_bound() && client_.is_connected()) {
    auto status = std::make_unique<mojom::URLLoaderCompletionStatus>();
    status->error_code = net_error;
    status->encoded_body_length = body_bytes_;
    status->decoded_body_length = body_bytes_;
    status->encoded_data_length = body_bytes_;
    client_->OnComplete(std::move(status));
  }
  // Destroyed after the current dispatch.
  weak_factory_.InvalidateWeakPtrs();
  // Comes after the weak pointers are dropped, so callbacks brought about by the cancellation only
  // release what they hold.
  if (cancellable_)
    g_cancellable_cancel(cancellable_);
  context_->RemoveLoader(this);
}

}  // namespace network

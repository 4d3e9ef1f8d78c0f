/*
 * Builds a SoupSession with its cookie jar, disk cache, proxy resolver and TLS limits, and serves
 * the mojom::NetworkContext interface on top of it. A Factory holds the identity of one client;
 * the loads and WebSockets it starts are handed to the context, which owns them until they are
 * removed or it is destroyed itself. The context also keeps what was decided per host: accepted
 * certificates, verifier verdicts and client certificates. New proxy or TLS settings abort the
 * session, so that later connections follow them. Factories and loads are deleted from a posted
 * task, because they may still be on the stack when they are done.
 */
#include "services/network/network_context.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "services/network/cookie_manager.h"
#include "services/network/public/cpp/http_header.h"
#include "services/network/public/cpp/load_options.h"
#include "services/network/url_loader.h"
#include "url/url_util.h"
#include "services/network/web_socket.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network {

namespace {

// Adds up file lengths, not disk blocks, going down into subdirectories. A directory that can't be
// opened counts as 0, and a file that vanishes between listing and stat is skipped. The recursion
// ends because g_dir_read_name leaves out "." and "..".
int64_t DirectorySize(const std::string& directory) {
  int64_t total = 0;
  GDir* dir = g_dir_open(directory.c_str(), 0, nullptr);
  if (!dir)
    return 0;
  while (const char* name = g_dir_read_name(dir)) {
    // The index says where the entries are; it is not cached content.
    if (strcmp(name, "soup.cache2") == 0)
      continue;
    const std::string path = directory + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode))
      total += DirectorySize(path);
    else
      total += info.st_size;
  }
  g_dir_close(dir);
  return total;
}

// TLS version numbers as the protocol writes them. They stand in for a version of 0 in an
// SSLConfig, which means unset.
constexpr uint16_t kTls12 = 0x0303;
constexpr uint16_t kTls13 = 0x0304;

}  // namespace

ProxySettings ProxySettingsFromConfig(const mojom::ProxyConfig& config) {
  ProxySettings settings;
  // The mode arrives as a plain integer, so it is checked before the cast. A value such as 7
  // leaves the default mode of ProxySettings, while the other fields are still copied.
  if (config.mode >= 0 && config.mode <= 4)
    settings.mode = static_cast<ProxySettings::Mode>(config.mode);
  settings.pac_url = config.pac_url;
  settings.pac_mandatory = config.pac_mandatory;
  settings.rules = config.rules;
  settings.bypass_rules = config.bypass_rules;
  return settings;
}

// The factory of one frame (or of the browser): it stamps its requests
// with who it serves.
class NetworkContext::Factory : public mojom::URLLoaderFactory {
 public:
  Factory(NetworkContext* context, FactoryInfo info)
      : context_(context), info_(std::move(info)) {
    receivers_.set_disconnect_handler(base::BindRepeating(
        &Factory::OnDisconnect, base::Unretained(this)));
  }

  // One factory can serve many pipes. Clone() comes through here too, so a clone carries the same
  // `info_` and can't claim another identity.
  void Bind(mojo::PendingReceiver<mojom::URLLoaderFactory> receiver) {
    receivers_.Add(this, std::move(receiver));
  }
  bool empty() const { return receivers_.empty(); }

  void CreateLoaderAndStart(
      mojo::PendingReceiver<mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      mojom::URLRequestPtr request,
      mojo::PendingRemote<mojom::URLLoaderClient> client) override {
    // A renderer's request carries only flags this service knows.
    if (request && info_.process_id != 0) request->load_flags &= net::kLoadFlagsKnown;
    // The factory's user agent is only a default: a request that already names the header, in
    // whatever case, keeps its own value.
    if (!info_.user_agent.empty() && request) {
      bool named = false;
      for (const auto& header : request->headers)
        named = named || base::EqualsCaseInsensitiveASCII(header->name, "user-agent");
      if (!named) request->headers.push_back(MakeHttpHeader("User-Agent", info_.user_agent));
    }
    auto owned = std::make_unique<URLLoader>(context_, info_, std::move(loader),
                                             std::move(request),
                                             std::move(client));
    URLLoader* raw = owned.get();
    raw->set_options(options);
    raw->set_request_id(request_id);
    raw->set_browser_written_headers(options &
                                     kURLLoadOptionBrowserWrittenHeaders);
    // The context owns the load before it starts, so one that finishes within Start() can already
    // be found by RemoveLoader. That deletes it later, which keeps `raw` valid until Start()
    // returns.
    context_->AddLoader(std::move(owned));
    raw->Start();
  }

  void Clone(mojo::PendingReceiver<mojom::URLLoaderFactory> receiver) override {
    Bind(std::move(receiver));
  }

  void CreateWebSocket(
      const std::string& url,
      const std::vector<std::string>& protocols,
      std::vector<mojom::HttpHeaderPtr> headers,
      mojo::PendingReceiver<mojom::WebSocket> socket,
      mojo::PendingRemote<mojom::WebSocketClient> client) override {
    // Made and registered before the URL is checked, because a refusal is reported through the
    // socket itself.
    auto owned = std::make_unique<WebSocket>(context_, std::move(socket),
                                             std::move(client));
    WebSocket* raw = owned.get();
    context_->AddWebSocket(std::move(owned));
    // The Origin is the frame's as this factory knows it, never the page's
    // say.
    const GURL parsed(url);
    if (auto error = WebSocketUrlError(parsed, info_.initiator,
                                       info_.allow_insecure_content)) {
      raw->Fail(*error);
      return;
    }
    // Pages name no forbidden header of the handshake either.
    std::erase_if(headers, [&](const mojom::HttpHeaderPtr& header) {
      // Bad headers are dropped and the handshake goes on without them. Forbidden names are
      // dropped only when the factory has an initiator; one without may set them.
      return !IsValidHeaderName(header->name) ||
             !IsValidHeaderValue(header->value) ||
             (info_.initiator && IsForbiddenRequestHeader(header->name));
    });
    raw->Connect(parsed, info_.initiator, protocols, std::move(headers));
  }

 private:
  // Runs for each pipe that closes, but only the last one retires the factory.
  void OnDisconnect() {
    if (!receivers_.empty())
      return;
    // Later, not from inside the receiver set's own dispatch.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<Factory> self) {
                         // Checked again when the task runs: the factory may have been destroyed
                         // with its context meanwhile, and one that has a receiver must stay.
                         if (!self || !self->empty())
                           return;
                         std::erase_if(self->context_->factories_,
                                       [&](const std::unique_ptr<Factory>& f) {
                                         return f.get() == self.get();
                                       });
                       },
                       weak_factory_.GetWeakPtr()));
  }

  // Outlives the factory: the context owns its factories and clears them in its destructor.
  NetworkContext* const context_;
  const FactoryInfo info_;
  mojo::ReceiverSet<mojom::URLLoaderFactory> receivers_;
  // Last member, so that weak pointers are cut off before the rest of the factory is torn down.
  base::WeakPtrFactory<Factory> weak_factory_{this};
};

NetworkContext::NetworkContext(
    mojo::PendingReceiver<mojom::NetworkContext> receiver,
    mojom::NetworkContextParamsPtr params)
    : receiver_(this, std::move(receiver)) {
  // Registering again is harmless: each list keeps a scheme once.
  for (const std::string& scheme : params->standard_schemes)
    url::AddStandardScheme(scheme, url::SCHEME_WITH_HOST);
  for (const std::string& scheme : params->secure_schemes)
    url::AddSecureScheme(scheme);
  if (params->client)
    client_.Bind(std::move(params->client));
  // The handler is looked up when the pipe closes, not now, because the owner sets it after
  // construction. It is moved out to run, so it runs at most once.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](NetworkContext* context) {
        if (context->disconnect_handler_)
          std::move(context->disconnect_handler_).Run();
      },
      base::Unretained(this)));
  // Six connections to a server and 256 in all, as pages expect of a
  // browser (libsoup's own defaults, two and ten, queue a page's
  // parallel loads behind each other).
  session_ = soup_session_new_with_options("max-conns", 256,
                                           "max-conns-per-host", 6, nullptr);
  // Made even without a proxy config, so the methods that use the resolver later need no null
  // check.
  proxy_resolver_ = std::make_unique<ProxyResolver>();
  if (params->proxy_config)
    proxy_resolver_->SetSettings(ProxySettingsFromConfig(*params->proxy_config));
  soup_session_set_proxy_resolver(session_, proxy_resolver_->gio_resolver());
  // From here on `ssl_config_` is never null, which ssl_config() relies on when it dereferences
  // it. With both versions unset the range becomes TLS 1.2 to 1.3.
  ssl_config_ = params->ssl_config ? std::move(params->ssl_config)
                                   : std::make_unique<mojom::SSLConfig>();
  if (ssl_config_->version_min == 0)
    ssl_config_->version_min = kTls12;
  if (ssl_config_->version_max == 0)
    ssl_config_->version_max = kTls13;
  if (!params->user_agent.empty())
    soup_session_set_user_agent(session_, params->user_agent.c_str());
  if (!params->accept_language.empty())
    soup_session_set_accept_language(session_, params->accept_language.c_str());

  if (!params->cookie_database_path.empty()) {
    const base::FilePath path(params->cookie_database_path);
    // SQLite creates the database file but not the directories above it.
    base::CreateDirectory(path.DirName());
    cookie_jar_ = soup_cookie_jar_db_new(path.value().c_str(), FALSE);
  } else {
    cookie_jar_ = soup_cookie_jar_new();
  }
  soup_cookie_jar_set_accept_policy(cookie_jar_,
                                    SOUP_COOKIE_JAR_ACCEPT_NO_THIRD_PARTY);
  soup_session_add_feature(session_, SOUP_SESSION_FEATURE(cookie_jar_));

  // Without both the switch and a directory `cache_` stays null, and the cache methods below then
  // just report success or a size of 0.
  if (params->http_cache_enabled && !params->http_cache_directory.empty()) {
    cache_directory_ = params->http_cache_directory;
    base::CreateDirectory(base::FilePath(cache_directory_));
    cache_ = soup_cache_new(cache_directory_.c_str(), SOUP_CACHE_SINGLE_USER);
    // A size of 0 or less keeps libsoup's own limit.
    if (params->http_cache_max_size > 0)
      soup_cache_set_max_size(cache_,
                              static_cast<guint>(params->http_cache_max_size));
    // Reads the index that an earlier soup_cache_dump wrote; without it, entries from a previous
    // run would not be found.
    soup_cache_load(cache_);
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(cache_));
  }
}

// The order is deliberate: first what uses the session and the jar, then the cache, the session
// and last the jar.
NetworkContext::~NetworkContext() {
  for (auto& [host, certificate] : client_certificates_) {
    // Null entries record the choice of no certificate and hold no reference.
    if (certificate)
      g_object_unref(certificate);
  }
  loaders_.clear();
  sockets_.clear();
  factories_.clear();
  // The receivers point at the managers, so they go first; otherwise a receiver would be left with
  // a dangling implementation.
  restricted_receivers_.Clear();
  restricted_cookie_managers_.clear();
  cookie_manager_.reset();
  if (cache_) {
    // Writes the index for the next context that opens this directory.
    soup_cache_dump(cache_);
    g_object_unref(cache_);
  }
  if (session_) {
    soup_session_abort(session_);
    g_object_unref(session_);
  }
  if (cookie_jar_)
    g_object_unref(cookie_jar_);
}

// Matches the exact certificate bytes for this host: one accepted for a.test is not accepted for
// b.test, nor is a renewed one for a.test.
bool NetworkContext::IsCertificateAccepted(
    const std::string& host,
    const std::vector<uint8_t>& der) const {
  auto it = accepted_certificates_.find(host);
  return it != accepted_certificates_.end() && it->second.count(der);
}

void NetworkContext::AcceptCertificate(const std::string& host,
                                       std::vector<uint8_t> der) {
  accepted_certificates_[host].insert(std::move(der));
}

// Keyed by the raw pointer, so that a load can be removed by its address alone.
void NetworkContext::AddLoader(std::unique_ptr<URLLoader> loader) {
  URLLoader* raw = loader.get();
  loaders_[raw] = std::move(loader);
}

void NetworkContext::AddWebSocket(std::unique_ptr<WebSocket> socket) {
  WebSocket* raw = socket.get();
  sockets_[raw] = std::move(socket);
}

// Destroys the socket at once, unlike RemoveLoader, so a caller must not touch it afterwards. An
// unknown pointer does nothing.
void NetworkContext::RemoveWebSocket(WebSocket* socket) {
  sockets_.erase(socket);
}

// The load leaves the map now but is deleted from a later task, since it may be the one calling. A
// second call for the same load finds nothing and returns.
void NetworkContext::RemoveLoader(URLLoader* loader) {
  auto it = loaders_.find(loader);
  if (it == loaders_.end())
    return;
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(
      FROM_HERE, std::move(it->second));
  loaders_.erase(it);
}

void NetworkContext::CreateURLLoaderFactory(
    mojo::PendingReceiver<mojom::URLLoaderFactory> factory,
    mojom::URLLoaderFactoryParamsPtr params) {
  FactoryInfo info;
  info.process_id = params->process_id;
  info.routing_id = params->routing_id;
  info.frame_tree_node_id = params->frame_tree_node_id;
  // Without a request initiator the field stays empty, and CreateWebSocket then lets forbidden
  // header names through.
  if (params->request_initiator)
    info.initiator = url::Origin::Create(GURL(*params->request_initiator));
  info.disable_web_security = params->disable_web_security;
  info.allow_insecure_content = params->allow_insecure_content;
  if (params->user_agent) info.user_agent = *params->user_agent;
  if (params->header_client)
    info.header_client =
        base::MakeRefCounted<HeaderClientHolder>(std::move(params->header_client));
  factories_.push_back(std::make_unique<Factory>(this, std::move(info)));
  factories_.back()->Bind(std::move(factory));
}

// Flushing first puts pending writes on disk, so that the directory walk counts them. The flush
// can run the main context while it waits, so other handlers may run inside this call.
void NetworkContext::ComputeHttpCacheSize(
    ComputeHttpCacheSizeCallback callback) {
  if (cache_)
    soup_cache_flush(cache_);
  std::move(callback).Run(cache_ ? DirectorySize(cache_directory_) : 0);
}

void NetworkContext::ClearHttpCache(ClearHttpCacheCallback callback) {
  if (cache_) {
    soup_cache_clear(cache_);
    // Writes the index again, so that it no longer lists the entries just removed.
    soup_cache_dump(cache_);
  }
  std::move(callback).Run(true);
}

void NetworkContext::ClearHostCache(ClearHostCacheCallback callback) {
  // GResolver keeps no cache of its own: every connection resolves afresh.
  std::move(callback).Run(true);
}

// The credentials live in the session's auth manager feature. Without that feature there is
// nothing to clear, and the reply is still true.
void NetworkContext::ClearHttpAuthCache(ClearHttpAuthCacheCallback callback) {
  SoupSessionFeature* manager =
      soup_session_get_feature(session_, SOUP_TYPE_AUTH_MANAGER);
  if (manager)
    soup_auth_manager_clear_cached_credentials(SOUP_AUTH_MANAGER(manager));
  std::move(callback).Run(true);
}

void NetworkContext::FlushCachedData(FlushCachedDataCallback callback) {
  // The cookie database is written as each cookie changes.
  if (cache_) {
    // Bodies first, then the index, so that the index describes files already written.
    soup_cache_flush(cache_);
    soup_cache_dump(cache_);
  }
  std::move(callback).Run(true);
}

// An empty result means that the verifier has not judged this pair yet, which differs from any
// stored verdict, 0 included.
std::optional<int> NetworkContext::CachedVerdict(
    const std::string& host,
    const std::vector<uint8_t>& der) const {
  auto it = verdicts_.find({host, der});
  if (it == verdicts_.end())
    return std::nullopt;
  return it->second;
}

void NetworkContext::CacheVerdict(const std::string& host,
                                  std::vector<uint8_t> der,
                                  int verdict) {
  verdicts_[{host, std::move(der)}] = verdict;
}

void NetworkContext::SetCertVerifierClient(
    mojo::PendingRemote<mojom::CertVerifierClient> client) {
  // A remote must be unbound before it is bound again. The old verdicts go too, since they were
  // the previous verifier's. An invalid `client` just removes the verifier.
  cert_verifier_.reset();
  verdicts_.clear();
  if (client.is_valid())
    cert_verifier_.Bind(std::move(client));
}

// Three answers: empty for not chosen yet, null for going on without a certificate, or a pointer.
// The map keeps the reference, so a caller that holds on to the pointer needs its own.
std::optional<GTlsCertificate*> NetworkContext::ClientCertificateFor(
    const std::string& host_and_port) const {
  auto it = client_certificates_.find(host_and_port);
  if (it == client_certificates_.end())
    return std::nullopt;
  return it->second;
}

// Each non-null entry owns one reference, dropped when the entry is replaced or the context is
// destroyed. Null is stored as well, so that the choice of none is remembered.
void NetworkContext::SetClientCertificate(const std::string& host_and_port,
                                          GTlsCertificate* certificate) {
  auto [it, added] = client_certificates_.emplace(host_and_port, nullptr);
  if (!added && it->second)
    g_object_unref(it->second);
  it->second = certificate ? G_TLS_CERTIFICATE(g_object_ref(certificate))
                           : nullptr;
}

void NetworkContext::GetCookieManager(
    mojo::PendingReceiver<mojom::CookieManager> receiver) {
  // One manager, made on first use, serves every receiver.
  if (!cookie_manager_)
    cookie_manager_ = std::make_unique<CookieManager>(cookie_jar_);
  cookie_manager_->AddReceiver(std::move(receiver));
}

void NetworkContext::GetRestrictedCookieManager(
    mojo::PendingReceiver<mojom::RestrictedCookieManager> receiver,
    const std::string& document_url,
    const std::string& top_level_url) {
  RestrictedCookieManager::Document document{GURL(document_url),
                                             GURL(top_level_url)};
  // Returning here destroys `receiver`, which closes the pipe to the caller.
  if (!document.url.is_valid())
    return;
  // The document then counts as its own top level.
  if (!document.top_level_url.is_valid())
    document.top_level_url = document.url;
  // The URLs are copied into the callback, so this view stays tied to the document it was made
  // for.
  auto manager = std::make_unique<RestrictedCookieManager>(
      cookie_jar_,
      base::BindRepeating(
          [](const RestrictedCookieManager::Document& document) {
            return document;
          },
          document));
  // All views share one handler, which erases the manager whose pipe closed. Setting it again
  // after the map has emptied only replaces it with an equal one.
  if (restricted_cookie_managers_.empty()) {
    restricted_receivers_.set_disconnect_handler(base::BindRepeating(
        [](NetworkContext* context) {
          context->restricted_cookie_managers_.erase(
              context->restricted_receivers_.current_receiver());
        },
        base::Unretained(this)));
  }
  const mojo::ReceiverId id =
      restricted_receivers_.Add(manager.get(), std::move(receiver));
  // A manager is kept only while its receiver is there. For one already gone no disconnect would
  // follow to erase the entry, so the manager is freed here instead.
  if (restricted_receivers_.HasReceiver(id))
    restricted_cookie_managers_[id] = std::move(manager);
}

void NetworkContext::CreateHostResolver(
    mojo::PendingReceiver<mojom::HostResolver> receiver) {
  host_resolver_.Bind(std::move(receiver));
}

void NetworkContext::CreateNetLogExporter(
    mojo::PendingReceiver<mojom::NetLogExporter> receiver) {
  net_log_.CreateExporter(std::move(receiver));
}

void NetworkContext::ClearAcceptedCertificates() {
  accepted_certificates_.clear();
}

// `config` must not be null here, while the constructor takes a missing one as no settings. The
// abort also cancels loads in progress.
void NetworkContext::SetProxyConfig(mojom::ProxyConfigPtr config,
                                    SetProxyConfigCallback callback) {
  proxy_resolver_->SetSettings(ProxySettingsFromConfig(*config));
  // Connections made under the old settings went where those said.
  soup_session_abort(session_);
  std::move(callback).Run(true);
}

void NetworkContext::LookUpProxyForURL(const std::string& url,
                                       LookUpProxyForURLCallback callback) {
  // The caller gets either the error without a list, or net::OK with the proxies as a PAC string.
  proxy_resolver_->Lookup(
      GURL(url), base::BindOnce(
                     [](LookUpProxyForURLCallback callback, int net_error,
                        ProxyList list) {
                       if (net_error != net::OK) {
                         std::move(callback).Run(net_error, std::nullopt);
                         return;
                       }
                       std::move(callback).Run(net::OK,
                                               ProxyListToPacString(list));
                     },
                     std::move(callback)));
}

void NetworkContext::ForceReloadProxyConfig(
    ForceReloadProxyConfigCallback callback) {
  proxy_resolver_->Reload();
  std::move(callback).Run(true);
}

// Cancels requests in progress as well as closing idle connections.
void NetworkContext::CloseAllConnections(CloseAllConnectionsCallback callback) {
  soup_session_abort(session_);
  std::move(callback).Run(true);
}

void NetworkContext::SetNetworkConditions(
    const std::string& throttling_profile_id,
    mojom::NetworkConditionsPtr conditions) {
  // Conditions that change nothing are no conditions.
  if (conditions && !conditions->offline && conditions->latency_ms <= 0 &&
      conditions->download_throughput <= 0 &&
      conditions->upload_throughput <= 0) {
    // For example, not offline with latency 0 and both throughputs -1 is stored as null, so
    // network_conditions() reports none. A latency of 100 alone would be kept.
    conditions.reset();
  }
  network_conditions_ = std::move(conditions);
}

// Replaces the whole config, which must not be null, and fills unset versions as the constructor
// does: a minimum of 0 becomes TLS 1.2.
void NetworkContext::SetSSLConfig(mojom::SSLConfigPtr config) {
  ssl_config_ = std::move(config);
  if (ssl_config_->version_min == 0)
    ssl_config_->version_min = kTls12;
  if (ssl_config_->version_max == 0)
    ssl_config_->version_max = kTls13;
  // Connections already open were made under the old rules.
  soup_session_abort(session_);
}

void NetworkContext::PreconnectSockets(uint32_t num_sockets,
                                       const std::string& url) {
  const GURL parsed(url);
  if (!parsed.is_valid() || !parsed.SchemeIsHTTPOrHTTPS())
    return;
  // No more than the session allows per host: a request for 10 opens 6.
  num_sockets = std::min<uint32_t>(num_sockets, 6);
  const std::string origin = parsed.GetWithEmptyPath().spec();
  for (uint32_t i = 0; i < num_sockets; ++i) {
    // Not sent as a request: the message only tells libsoup where to connect. It is null if
    // libsoup can't parse the URL.
    SoupMessage* message = soup_message_new("HEAD", origin.c_str());
    if (!message)
      return;
    // Each socket after the first is one more, not the first again.
    if (i > 0)
      soup_message_add_flags(message, SOUP_MESSAGE_NEW_CONNECTION);
    soup_session_preconnect_async(
        session_, message, G_PRIORITY_LOW, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          // Finishing collects the result, and errors are ignored: a load that needs the
          // connection will make its own and report any failure.
          soup_session_preconnect_finish(SOUP_SESSION(source), result, nullptr);
        },
        nullptr);
    // The pending operation holds its own reference to the message.
    g_object_unref(message);
  }
}

}  // namespace network

#ifndef SERVICES_NETWORK_NETWORK_CONTEXT_H_
#define SERVICES_NETWORK_NETWORK_CONTEXT_H_

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "services/network/host_resolver.h"
#include "services/network/net_log.h"
#include "services/network/proxy_resolver.h"

namespace network {

class CookieManager;
class RestrictedCookieManager;
class URLLoader;
class WebSocket;

// One partition's networking on a SoupSession: its cookie jar (SQLite at
// the partition's "Network/Cookies", or in memory), its HTTP cache (the
// partition's "Cache"; none for a partition in memory, which libsoup could
// only keep on disk), its accepted certificates and cached credentials.
// Lives on the thread whose GLib context was the thread-default when it
// was made, and is reached only through its interface.
class NetworkContext : public mojom::NetworkContext {
 public:
  NetworkContext(mojo::PendingReceiver<mojom::NetworkContext> receiver,
                 mojom::NetworkContextParamsPtr params);
  NetworkContext(const NetworkContext&) = delete;
  NetworkContext& operator=(const NetworkContext&) = delete;
  ~NetworkContext() override;

  SoupSession* session() const { return session_; }
  SoupCookieJar* cookie_jar() const { return cookie_jar_; }
  bool has_http_cache() const { return cache_ != nullptr; }
  // Null for the system context.
  mojom::NetworkContextClient* client() {
    return client_.is_bound() ? client_.get() : nullptr;
  }

  // The application's verifier, when it set one.
  mojom::CertVerifierClient* cert_verifier() {
    return cert_verifier_.is_bound() ? cert_verifier_.get() : nullptr;
  }
  // The verifier's verdicts, by host and certificate.
  std::optional<int> CachedVerdict(const std::string& host,
                                   const std::vector<uint8_t>& der) const;
  void CacheVerdict(const std::string& host, std::vector<uint8_t> der,
                    int verdict);

  // Certificates the application accepted despite an error, per host.
  bool IsCertificateAccepted(const std::string& host,
                             const std::vector<uint8_t>& der) const;
  void AcceptCertificate(const std::string& host, std::vector<uint8_t> der);

  // The conditions the application set for the context's loads; null
  // when there are none.
  const mojom::NetworkConditions* network_conditions() const {
    return network_conditions_.get();
  }
  // The TLS versions and suites the context allows.
  const mojom::SSLConfig& ssl_config() const { return *ssl_config_; }
  ProxyResolver* proxy_resolver() { return proxy_resolver_.get(); }
  NetLog* net_log() { return &net_log_; }

  // The client certificate the application chose for a server
  // ("host:port"): empty when it was not asked yet, null for none.
  std::optional<GTlsCertificate*> ClientCertificateFor(
      const std::string& host_and_port) const;
  void SetClientCertificate(const std::string& host_and_port,
                            GTlsCertificate* certificate);

  // Loads in progress, so that a closing context cancels them.
  void AddLoader(std::unique_ptr<URLLoader> loader);
  void RemoveLoader(URLLoader* loader);
  // Open WebSockets, likewise.
  void AddWebSocket(std::unique_ptr<WebSocket> socket);
  void RemoveWebSocket(WebSocket* socket);

  // Called when the browser end closes.
  void set_disconnect_handler(base::OnceClosure handler) {
    disconnect_handler_ = std::move(handler);
  }

  // mojom::NetworkContext:
  void CreateURLLoaderFactory(
      mojo::PendingReceiver<mojom::URLLoaderFactory> factory,
      mojom::URLLoaderFactoryParamsPtr params) override;
  void ComputeHttpCacheSize(ComputeHttpCacheSizeCallback callback) override;
  void ClearHttpCache(ClearHttpCacheCallback callback) override;
  void ClearHostCache(ClearHostCacheCallback callback) override;
  void ClearHttpAuthCache(ClearHttpAuthCacheCallback callback) override;
  void FlushCachedData(FlushCachedDataCallback callback) override;
  void ClearAcceptedCertificates() override;
  void SetCertVerifierClient(
      mojo::PendingRemote<mojom::CertVerifierClient> client) override;
  void SetProxyConfig(mojom::ProxyConfigPtr config,
                      SetProxyConfigCallback callback) override;
  void LookUpProxyForURL(const std::string& url,
                         LookUpProxyForURLCallback callback) override;
  void ForceReloadProxyConfig(ForceReloadProxyConfigCallback callback) override;
  void CloseAllConnections(CloseAllConnectionsCallback callback) override;
  void SetNetworkConditions(const std::string& throttling_profile_id,
                            mojom::NetworkConditionsPtr conditions) override;
  void SetSSLConfig(mojom::SSLConfigPtr config) override;
  void PreconnectSockets(uint32_t num_sockets, const std::string& url) override;
  void GetCookieManager(
      mojo::PendingReceiver<mojom::CookieManager> receiver) override;
  void GetRestrictedCookieManager(
      mojo::PendingReceiver<mojom::RestrictedCookieManager> receiver,
      const std::string& document_url,
      const std::string& top_level_url) override;
  void CreateHostResolver(
      mojo::PendingReceiver<mojom::HostResolver> receiver) override;
  void CreateNetLogExporter(
      mojo::PendingReceiver<mojom::NetLogExporter> receiver) override;

 private:
  class Factory;

  mojo::Receiver<mojom::NetworkContext> receiver_;
  mojo::Remote<mojom::NetworkContextClient> client_;
  mojo::Remote<mojom::CertVerifierClient> cert_verifier_;
  std::map<std::pair<std::string, std::vector<uint8_t>>, int> verdicts_;
  std::string cache_directory_;
  SoupSession* session_ = nullptr;
  SoupCookieJar* cookie_jar_ = nullptr;
  SoupCache* cache_ = nullptr;
  std::map<std::string, std::set<std::vector<uint8_t>>> accepted_certificates_;
  // Before the loads, which log into it until they are gone.
  HostResolver host_resolver_;
  NetLog net_log_;
  std::vector<std::unique_ptr<Factory>> factories_;
  std::map<URLLoader*, std::unique_ptr<URLLoader>> loaders_;
  std::unique_ptr<CookieManager> cookie_manager_;
  // The documents' views, each alive while its pipe is.
  mojo::ReceiverSet<mojom::RestrictedCookieManager> restricted_receivers_;
  std::map<mojo::ReceiverId, std::unique_ptr<RestrictedCookieManager>>
      restricted_cookie_managers_;
  std::map<WebSocket*, std::unique_ptr<WebSocket>> sockets_;
  base::OnceClosure disconnect_handler_;
  std::unique_ptr<ProxyResolver> proxy_resolver_;
  mojom::NetworkConditionsPtr network_conditions_;
  mojom::SSLConfigPtr ssl_config_;
  // Owned references (null: go on without one).
  std::map<std::string, GTlsCertificate*> client_certificates_;
};

// The settings a ProxyConfig record describes.
ProxySettings ProxySettingsFromConfig(const mojom::ProxyConfig& config);

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_CONTEXT_H_

#ifndef SERVICES_NETWORK_PROXY_RESOLVER_H_
#define SERVICES_NETWORK_PROXY_RESOLVER_H_

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "services/network/proxy_config.h"
#include "url/gurl.h"

namespace network {

class ProxyScript;

// How a context finds its proxies, as the browser set it.
struct ProxySettings {
  enum class Mode { kDirect = 0, kAutoDetect = 1, kPacScript = 2,
                    kFixedServers = 3, kSystem = 4 };
  Mode mode = Mode::kSystem;
  // A data:, file: or http(s): URL of the script (kPacScript).
  std::string pac_url;
  // When the script cannot be had, requests fail rather than go direct.
  bool pac_mandatory = false;
  std::string rules;         // kFixedServers
  std::string bypass_rules;  // kFixedServers
};

// The domain of the errors a lookup fails with; the code is the net error.
GQuark ProxyErrorQuark();

// The proxies of one network context: fixed rules, a proxy script run in
// its own isolate (fetched straight from its server, never through a
// proxy), the system's settings or none. Its GProxyResolver is what the
// context's SoupSession asks for each connection. Lives on the context's
// thread; scripts run on GLib's worker threads.
class ProxyResolver {
 public:
  ProxyResolver();
  ProxyResolver(const ProxyResolver&) = delete;
  ProxyResolver& operator=(const ProxyResolver&) = delete;
  ~ProxyResolver();

  GProxyResolver* gio_resolver() const { return gio_resolver_; }

  // Lookups made from now on use `settings`; a script is fetched anew,
  // lookups waiting for it are answered once it is there.
  void SetSettings(const ProxySettings& settings);
  // Fetches the script again (or reads the system's settings again).
  void Reload();

  // The proxies for `url` (DIRECT for none), or a net error.
  using LookupCallback = base::OnceCallback<void(int net_error, ProxyList)>;
  void Lookup(const GURL& url, LookupCallback callback);

  struct Snapshot;

 private:
  friend struct ResolverAccess;

  void StartLookup(const GURL& url,
                   GCancellable* cancellable,
                   GAsyncReadyCallback callback,
                   gpointer data);
  void RunLookup(GTask* task);
  void StartScriptFetch();
  void OnScriptFetched(unsigned generation, bool ok, std::string body);
  void OnScriptLoaded(unsigned generation,
                      std::shared_ptr<ProxyScript> script,
                      bool ok);

  GProxyResolver* gio_resolver_ = nullptr;
  ProxySettings settings_;
  std::shared_ptr<const Snapshot> snapshot_;
  // Lookups waiting for the script.
  std::vector<GTask*> waiting_;
  bool fetching_ = false;
  // Counts settings and reloads, so that a late fetch of older settings
  // is dropped.
  unsigned generation_ = 0;
  SoupSession* fetch_session_ = nullptr;
  GCancellable* fetch_cancellable_ = nullptr;
  base::WeakPtrFactory<ProxyResolver> weak_factory_{this};
};

}  // namespace network

#endif  // SERVICES_NETWORK_PROXY_RESOLVER_H_

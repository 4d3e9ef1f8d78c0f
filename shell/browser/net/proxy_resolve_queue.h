#ifndef SHELL_BROWSER_NET_PROXY_RESOLVE_QUEUE_H_
#define SHELL_BROWSER_NET_PROXY_RESOLVE_QUEUE_H_

#include <optional>
#include <string>
#include <utility>

#include <deque>
#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/weak_ptr.h"
#include "url/gurl.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// The proxy lookups of one browser context, asked of its network context
// one at a time and answered in the order they came: each callback gets the
// proxy list ("PROXY host:port;DIRECT"), or "" when the lookup failed or the
// network service went away during it.
class ProxyResolveQueue : public base::RefCounted<ProxyResolveQueue> {
 public:
  using ResolveProxyCallback = base::OnceCallback<void(std::string)>;

  explicit ProxyResolveQueue(content::BrowserContext* browser_context);
  ProxyResolveQueue(const ProxyResolveQueue&) = delete;
  ProxyResolveQueue& operator=(const ProxyResolveQueue&) = delete;

  // The callback always runs later, never within the call.
  void ResolveProxy(const GURL& url, ResolveProxyCallback callback);

 private:
  friend class base::RefCounted<ProxyResolveQueue>;
  ~ProxyResolveQueue();

  void StartFrontLookup();
  void OnProxyLookupComplete(int32_t net_error,
                             const std::optional<std::string>& proxies);

  std::deque<std::pair<GURL, ResolveProxyCallback>> lookups_;
  bool in_progress_ = false;
  content::BrowserContext* const browser_context_;
  base::WeakPtrFactory<ProxyResolveQueue> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_PROXY_RESOLVE_QUEUE_H_

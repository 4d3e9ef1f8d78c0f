#ifndef SERVICES_NETWORK_PROXY_SCRIPT_H_
#define SERVICES_NETWORK_PROXY_SCRIPT_H_

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "url/gurl.h"

namespace node {
class MultiIsolatePlatform;
}

namespace v8 {
class Isolate;
}

namespace network {

// Runs one proxy auto-configuration script in an isolate of its own, with
// the helper functions such scripts expect (isPlainHostName, dnsDomainIs,
// localHostOrDomainIs, isResolvable, isInNet, dnsResolve, myIpAddress,
// dnsDomainLevels, shExpMatch, weekdayRange, dateRange, timeRange, and
// their "Ex" forms). The script is whatever a server sent: every run is cut
// off after `time_limit`, the heap is small and bounded, and a script that
// runs out of it loses its isolate (the next call starts a fresh one from
// the same source) instead of the process. Any thread may call it; calls
// run one at a time.
class ProxyScript {
 public:
  // V8 as a process that already runs it set it up; without one the
  // first script starts V8 itself.
  static void UsePlatform(node::MultiIsolatePlatform* platform);

  explicit ProxyScript(std::chrono::milliseconds time_limit =
                           std::chrono::milliseconds(2000));
  ProxyScript(const ProxyScript&) = delete;
  ProxyScript& operator=(const ProxyScript&) = delete;
  ~ProxyScript();

  // Compiles and runs the script's top level; false, with the reason in
  // `error`, when it does not compile, throws, runs too long or defines
  // no FindProxyForURL.
  bool Load(const std::string& source, std::string* error);
  // FindProxyForURL(url, host) for `url` as the script should see it;
  // empty, with the reason in `error`, when the call fails or answers
  // anything but a string.
  std::optional<std::string> FindProxyForUrl(const GURL& url,
                                             std::string* error);

  // The isolate and context of the script (internal).
  struct Engine;

 private:

  bool EnsureEngine(std::string* error);
  bool RunSource(std::string* error);

  const std::chrono::milliseconds time_limit_;
  std::mutex lock_;
  std::string source_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PROXY_SCRIPT_H_

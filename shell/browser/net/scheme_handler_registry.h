#ifndef SHELL_BROWSER_NET_SCHEME_HANDLER_REGISTRY_H_
#define SHELL_BROWSER_NET_SCHEME_HANDLER_REGISTRY_H_

#include <map>
#include <string>

#include "base/functional/callback.h"
#include "content/public/browser/content_browser_client.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

// How a handler's answer becomes a response; fixed by the method that
// installed the handler.
enum class ProtocolType : int32_t {
  kBuffer = 0,
  kString = 1,
  kFile = 2,
  kHttp = 3,
  kStream = 4,
  kGeneric = 5,
};

// Called with the handler's answer as the arguments of the JavaScript call.
using HandlerCompletion = base::OnceCallback<void(gin_helper::Arguments*)>;
// The application's handler: the request, and what to call with the answer.
using SchemeHandler = base::RepeatingCallback<void(
    const network::mojom::URLRequest&, HandlerCompletion)>;

struct SchemeHandlerEntry {
  ProtocolType type;
  SchemeHandler handler;
};

// The schemes one browser context serves from JavaScript: those it
// registers (schemes the engine does not know) and those it intercepts.
// UI thread only.
class SchemeHandlerRegistry {
 public:
  using Map = std::map<std::string, SchemeHandlerEntry>;

  SchemeHandlerRegistry();
  ~SchemeHandlerRegistry();
  SchemeHandlerRegistry(const SchemeHandlerRegistry&) = delete;
  SchemeHandlerRegistry& operator=(const SchemeHandlerRegistry&) = delete;

  // Insert-if-absent: false leaves the existing entry serving.
  bool RegisterProtocol(ProtocolType type, const std::string& scheme,
                        const SchemeHandler& handler);
  bool UnregisterProtocol(const std::string& scheme);
  bool IsProtocolRegistered(const std::string& scheme) const;
  bool InterceptProtocol(ProtocolType type, const std::string& scheme,
                         const SchemeHandler& handler);
  bool UninterceptProtocol(const std::string& scheme);
  bool IsProtocolIntercepted(const std::string& scheme) const;

  const Map& registered() const { return registered_; }
  const Map& intercepted() const { return intercepted_; }

  // Adds a factory for every registered scheme that `factories` does not
  // serve yet, and the file: factory as the browser serves local files
  // (replacing one already there; adding one only with `allow_file_access`).
  void RegisterURLLoaderFactories(
      content::ContentBrowserClient::NonNetworkURLLoaderFactoryMap* factories,
      bool allow_file_access) const;

 private:
  Map registered_;
  Map intercepted_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_SCHEME_HANDLER_REGISTRY_H_

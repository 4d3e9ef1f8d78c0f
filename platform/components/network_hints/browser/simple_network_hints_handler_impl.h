#ifndef COMPONENTS_NETWORK_HINTS_BROWSER_SIMPLE_NETWORK_HINTS_HANDLER_IMPL_H_
#define COMPONENTS_NETWORK_HINTS_BROWSER_SIMPLE_NETWORK_HINTS_HANDLER_IMPL_H_

#include <string>
#include <vector>

#include "components/network_hints/common/network_hints.mojom.h"
#include "url/gurl.h"

namespace network_hints {

// A frame's network hints: host names are resolved ahead of time (the
// answers warm the system's resolver cache; nothing keeps them here) and
// preconnect hints are left to subclasses. A hint that is no http or https
// origin is a bad message.
class SimpleNetworkHintsHandlerImpl : public mojom::NetworkHintsHandler {
 public:
  // At most this many hosts per message.
  static constexpr size_t kMaxHosts = 64;

  SimpleNetworkHintsHandlerImpl(int render_process_id, int render_frame_id);
  SimpleNetworkHintsHandlerImpl(const SimpleNetworkHintsHandlerImpl&) = delete;
  SimpleNetworkHintsHandlerImpl& operator=(
      const SimpleNetworkHintsHandlerImpl&) = delete;
  ~SimpleNetworkHintsHandlerImpl() override;

  // The origin of a hint, or an invalid URL when it is none.
  static GURL HintOrigin(const std::string& text);

  // mojom::NetworkHintsHandler:
  void PrefetchDNS(const std::vector<std::string>& origins) override;
  void Preconnect(const std::string& origin, bool allow_credentials) override;

 protected:
  int render_process_id() const { return render_process_id_; }
  int render_frame_id() const { return render_frame_id_; }

 private:
  const int render_process_id_;
  const int render_frame_id_;
};

}  // namespace network_hints

#endif  // COMPONENTS_NETWORK_HINTS_BROWSER_SIMPLE_NETWORK_HINTS_HANDLER_IMPL_H_

#ifndef SERVICES_NETWORK_NETWORK_SERVICE_IMPL_H_
#define SERVICES_NETWORK_NETWORK_SERVICE_IMPL_H_

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/network/network_context.h"
#include "services/network/public/mojom/network_service.mojom.h"

namespace network {

// The service's end in its utility process: the contexts the browser made.
// When the browser's end closes, `on_disconnect` runs (the process ends).
class NetworkServiceImpl : public mojom::NetworkService {
 public:
  NetworkServiceImpl(mojo::PendingReceiver<mojom::NetworkService> receiver,
                     base::OnceClosure on_disconnect);
  NetworkServiceImpl(const NetworkServiceImpl&) = delete;
  NetworkServiceImpl& operator=(const NetworkServiceImpl&) = delete;
  ~NetworkServiceImpl() override;

  // The contexts alive, oldest first.
  const std::vector<std::unique_ptr<NetworkContext>>& contexts() const {
    return contexts_;
  }

  // mojom::NetworkService:
  void CreateNetworkContext(mojo::PendingReceiver<mojom::NetworkContext> context,
                            mojom::NetworkContextParamsPtr params) override;
  void ConfigureHttpAuthPrefs(const std::vector<std::string>& allowed_schemes,
                              const std::string& server_allowlist) override;

 private:
  void RemoveContext(NetworkContext* context);

  mojo::Receiver<mojom::NetworkService> receiver_;
  std::vector<std::unique_ptr<NetworkContext>> contexts_;
  std::vector<std::string> allowed_schemes_{"basic", "digest", "ntlm",
                                            "negotiate"};
};

}  // namespace network

#endif  // SERVICES_NETWORK_NETWORK_SERVICE_IMPL_H_

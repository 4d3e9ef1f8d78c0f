#ifndef SHELL_SERVICES_NODE_NODE_SERVICE_H_
#define SHELL_SERVICES_NODE_NODE_SERVICE_H_

#include <memory>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "shell/services/node/public/mojom/node_service.mojom.h"

namespace node {
class Environment;
}

namespace kestrune {

class NodeEnvironmentHost;

// The utility process's Node: started by the browser's one Initialize
// request, it runs the script with process.parentPort on the channel the
// browser sent. When the script's process exits, the connection closes with
// the exit code as its reason, which the browser reports as "exit".
class NodeService : public node::mojom::NodeService {
 public:
  explicit NodeService(
      mojo::PendingReceiver<node::mojom::NodeService> receiver);
  NodeService(const NodeService&) = delete;
  NodeService& operator=(const NodeService&) = delete;
  ~NodeService() override;

  void Initialize(node::mojom::NodeServiceParamsPtr params) override;

 private:
  // Node's process exit handler (process.exit and the like).
  void OnProcessExit(node::Environment* env, int exit_code);

  mojo::Receiver<node::mojom::NodeService> receiver_{this};
  std::unique_ptr<NodeEnvironmentHost> node_host_;
};

}  // namespace kestrune

#endif  // SHELL_SERVICES_NODE_NODE_SERVICE_H_

/*
 * Keeps the browser's one connection to the network service and starts the service on demand. The
 * remote, the start count and an optional test starter sit in one shared instance; asking for the
 * connection rebinds a remote that is unbound or disconnected, while the other functions only drop
 * the remote, read the count or swap the starter.
 */
#include "content/public/browser/network_service_instance.h"

#include "base/logging.h"
#include "base/no_destructor.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/service_process_host.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

namespace {

struct Instance {
  mojo::Remote<network::mojom::NetworkService> remote;
  int generation = 0;
  NetworkServiceStarter starter;
};

Instance& GetInstance() {
  static base::NoDestructor<Instance> instance;
  return *instance;
}

}  // namespace

network::mojom::NetworkService* GetNetworkServiceConnection() {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  Instance& instance = GetInstance();
  // Both tests are needed: a reset remote is unbound, while one whose service died stays bound but
  // is no longer connected.
  if (!instance.remote.is_bound() || !instance.remote.is_connected()) {
    instance.remote.reset();
    if (instance.starter) {
      instance.starter.Run(instance.remote.BindNewPipeAndPassReceiver());
    } else {
      ServiceProcessHost::Options options;
      options.display_name = u"Network Service";
      ServiceProcessHost::Launch(instance.remote.BindNewPipeAndPassReceiver(),
                                 std::move(options));
    }
    // A service that died is noticed at once, not at the next use: loads
    // under way fail through their own pipes, and the next use restarts it.
    instance.remote.set_disconnect_handler(base::BindOnce(
        [] { LOG(WARNING) << "the network service ended"; }));
    // Counts starts, not losses: after a lost load the number stays the same until the next call
    // here binds a new pipe.
    ++instance.generation;
    // The client is told before the caller gets the pointer, so calls it makes on the new pipe go
    // ahead of the caller's.
    GetBrowserClient()->OnNetworkServiceCreated(instance.remote.get());
  }
  return instance.remote.get();
}

void OnNetworkServiceLoadLost() {
  GetInstance().remote.reset();
}

int GetNetworkServiceGeneration() {
  return GetInstance().generation;
}

void SetNetworkServiceStarterForTesting(NetworkServiceStarter starter) {
  Instance& instance = GetInstance();
  // Dropping the live remote makes the next use go through the new starter; a null starter brings
  // back the launch of a service process.
  instance.remote.reset();
  instance.starter = std::move(starter);
}

}  // namespace content

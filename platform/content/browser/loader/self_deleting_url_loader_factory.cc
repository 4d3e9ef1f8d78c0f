/*
 * Wraps a plain start function as a URLLoaderFactory: each load's request and both pipes are moved
 * into the function, which owns them from then on.
 */
#include "content/public/browser/self_deleting_url_loader_factory.h"

namespace content {

namespace {

class FunctionURLLoaderFactory : public SelfDeletingURLLoaderFactory {
 public:
  explicit FunctionURLLoaderFactory(StartURLLoaderFunction start)
      : start_(start) {}

  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    // The function's signature has no place for `request_id` and `options`, so both are dropped
    // here.
    start_(std::move(request), std::move(loader), std::move(client));
  }

 private:
  const StartURLLoaderFunction start_;
};

}  // namespace

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateURLLoaderFactoryForFunction(StartURLLoaderFunction start) {
  return SelfDeletingURLLoaderFactory::Create<FunctionURLLoaderFactory>(start);
}

}  // namespace content

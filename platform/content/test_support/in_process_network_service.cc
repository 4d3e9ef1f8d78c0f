/*
 * Decides what a unit test gets when it asks for the network service by swapping the starter
 * callback: normally one that fails the test, and, while a ScopedInProcessNetworkService lives,
 * one that builds the service inside the test process.
 */
#include "content/test_support/in_process_network_service.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "content/public/browser/network_service_instance.h"
#include "gtest/gtest.h"
#include "services/network/network_service_impl.h"

namespace content {

namespace {

void RefuseNetworkService(
    mojo::PendingReceiver<network::mojom::NetworkService> receiver) {
  ADD_FAILURE() << "a unit test reached the network service without a "
                   "ScopedInProcessNetworkService";
  // Dropping the receiver makes the caller see a service that ended.
}

// Installed for the whole test binary before any test runs.
class RefuseNetworkServiceEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    SetNetworkServiceStarterForTesting(
        base::BindRepeating(&RefuseNetworkService));
  }
};

// Runs during static initialization; gtest owns the environment from then on.
[[maybe_unused]] testing::Environment* const kRefuseNetworkService =
    testing::AddGlobalTestEnvironment(new RefuseNetworkServiceEnvironment);

}  // namespace

ScopedInProcessNetworkService::ScopedInProcessNetworkService() {
  // The unretained pointer holds because the destructor replaces this starter before the object
  // goes.
  SetNetworkServiceStarterForTesting(base::BindRepeating(
      [](ScopedInProcessNetworkService* self,
         mojo::PendingReceiver<network::mojom::NetworkService> receiver) {
        ++self->starts_;
        self->service_ = std::make_unique<network::NetworkServiceImpl>(
            std::move(receiver), base::DoNothing());
      },
      base::Unretained(this)));
}

ScopedInProcessNetworkService::~ScopedInProcessNetworkService() {
  // The refusing starter must be back before the service ends, so that a caller reconnecting after
  // its pipe closes can't start another on this object.
  SetNetworkServiceStarterForTesting(
      base::BindRepeating(&RefuseNetworkService));
  service_.reset();
}

void ScopedInProcessNetworkService::Crash() {
  service_.reset();
}

}  // namespace content

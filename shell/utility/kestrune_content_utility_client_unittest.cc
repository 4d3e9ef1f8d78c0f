#include "shell/utility/kestrune_content_utility_client.h"

#include <string>
#include <vector>

#include "content/public/utility/service_factory.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace kestrune {
namespace {

TEST(KestruneContentUtilityClientTest, HostsTheNodeServiceOnTheMainThreadOnly) {
  KestruneContentUtilityClient client;
  content::ServiceFactory main_thread;
  content::ServiceFactory io_thread;
  client.RegisterMainThreadServices(main_thread);
  client.RegisterIOThreadServices(io_thread);

  EXPECT_EQ(std::vector<std::string>{"node.mojom.NodeService"},
            main_thread.GetServiceNamesForTesting());
  EXPECT_TRUE(io_thread.GetServiceNamesForTesting().empty());

  // An interface outside the table is not served, on either thread.
  for (content::ServiceFactory* factory : {&main_thread, &io_thread}) {
    mojo::MessagePipe pipe;
    EXPECT_FALSE(factory->RunService(mojo::GenericPendingReceiver(
        "proxy_resolver.mojom.ProxyResolverFactory",
        std::move(pipe.handle1))));
    EXPECT_EQ(0u, factory->instance_count_for_testing());
  }
}

}  // namespace
}  // namespace kestrune

/*
 * Checks which services the client registers for each thread, then runs real proxy scripts through
 * the registered resolver factory. The first test looks only at the tables and at requests they
 * must refuse. The second starts the service over a pipe and wraps its asynchronous calls in two
 * helpers that spin a run loop until the reply comes, so the cases read like plain function calls.
 */
#include "shell/utility/kestrune_content_utility_client.h"

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "content/public/utility/service_factory.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/proxy_resolver/public/mojom/proxy_resolver.mojom.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace kestrune {
namespace {

TEST(KestruneContentUtilityClientTest, HostsEachServiceOnItsThread) {
  KestruneContentUtilityClient client;
  content::ServiceFactory main_thread;
  content::ServiceFactory io_thread;
  client.RegisterMainThreadServices(main_thread);
  client.RegisterIOThreadServices(io_thread);

  // The list is in name order, not in the order of registration. The extra parentheses keep the
  // commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::string>{"node.mojom.NodeService",
                                      "printing.mojom.PrintCompositor",
                                      "printing.mojom.PrintingService"}),
            main_thread.GetServiceNamesForTesting());
  EXPECT_EQ(
      std::vector<std::string>{"proxy_resolver.mojom.ProxyResolverFactory"},
      io_thread.GetServiceNamesForTesting());

  // Each thread serves only its own table; an unknown interface neither.
  const std::pair<content::ServiceFactory*, const char*> kRefused[] = {
      {&main_thread, "proxy_resolver.mojom.ProxyResolverFactory"},
      {&io_thread, "node.mojom.NodeService"},
      {&io_thread, "printing.mojom.PrintingService"},
      {&main_thread, "printing.mojom.Unknown"},
      {&io_thread, "printing.mojom.Unknown"},
  };
  for (const auto& [factory, name] : kRefused) {
    // A new pipe for each case, since the request takes one end with it.
    mojo::MessagePipe pipe;
    EXPECT_FALSE(factory->RunService(
        mojo::GenericPendingReceiver(name, std::move(pipe.handle1))))
        << name;
    // A refused request must not leave an instance behind.
    EXPECT_EQ(0u, factory->instance_count_for_testing()) << name;
  }
}

// A proxy script runs in the service: each resolver answers from its own
// script, a script that does not load is refused, and a resolver whose
// script fails for a URL says so.
TEST(KestruneContentUtilityClientTest, ProxyResolverServiceRunsScripts) {
  base::test::SingleThreadTaskEnvironment task_environment;
  KestruneContentUtilityClient client;
  content::ServiceFactory io_thread;
  client.RegisterIOThreadServices(io_thread);
  mojo::Remote<proxy_resolver::mojom::ProxyResolverFactory> factory;
  // The factory remote can be used only after its receiver has been handed to the table, which
  // picks the service by the interface name.
  ASSERT_TRUE(io_thread.RunService(mojo::GenericPendingReceiver(
      "proxy_resolver.mojom.ProxyResolverFactory",
      factory.BindNewPipeAndPassReceiver().PassPipe())));

  auto create = [&](const std::string& script,
                    mojo::Remote<proxy_resolver::mojom::ProxyResolver>* out) {
    // Starts at 1, which is neither the 0 of success nor the -327 of failure, so only a real reply
    // can satisfy a check.
    int result = 1;
    base::RunLoop loop;
    // The callback writes to a local through a raw pointer. That holds because Run below returns
    // only after the callback has quit the loop.
    factory->CreateResolver(script, out->BindNewPipeAndPassReceiver(),
                            base::BindOnce(
                                [](int* result, base::OnceClosure done,
                                   int32_t net_error) {
                                  *result = net_error;
                                  std::move(done).Run();
                                },
                                &result, loop.QuitClosure()));
    loop.Run();
    return result;
  };
  auto ask = [](mojo::Remote<proxy_resolver::mojom::ProxyResolver>& resolver,
                const std::string& url) {
    // The placeholder matches no expected answer.
    std::pair<int, std::string> answer{1, "unanswered"};
    base::RunLoop loop;
    resolver->GetProxyForUrl(
        url, base::BindOnce(
                 [](std::pair<int, std::string>* answer, base::OnceClosure done,
                    int32_t net_error, const std::string& proxies) {
                   *answer = {net_error, proxies};
                   std::move(done).Run();
                 },
                 &answer, loop.QuitClosure()));
    loop.Run();
    return answer;
  };

  // One script covers three outcomes: a.test throws, a host under .corp gets the proxy, and the
  // rest go direct.
  mojo::Remote<proxy_resolver::mojom::ProxyResolver> by_host;
  ASSERT_EQ(0, create("function FindProxyForURL(url, host) {"
                      "  if (host == 'a.test') throw new Error('no');"
                      "  return dnsDomainIs(host, '.corp') ? 'PROXY p:8080' "
                      ": 'DIRECT'; }",
                      &by_host));
  // Ignores its arguments, so its answer shows which script was run.
  mojo::Remote<proxy_resolver::mojom::ProxyResolver> always;
  ASSERT_EQ(0, create("function FindProxyForURL() { return 'SOCKS5 s:1'; }",
                      &always));

  // x.corp is asked of both resolvers and gives PROXY p:8080 from one and SOCKS5 s:1 from the
  // other, so the scripts do not mix. The error thrown for a.test and the text that is no URL both
  // give -327 with an empty list. The a.test failure does not end the resolver, as the next case
  // uses it again.
  const struct {
    mojo::Remote<proxy_resolver::mojom::ProxyResolver>* resolver;
    const char* url;
    int net_error;
    const char* proxies;
  } kCases[] = {
      {&by_host, "http://x.corp/page", 0, "PROXY p:8080"},
      {&by_host, "https://example.test/", 0, "DIRECT"},
      {&by_host, "http://a.test/", -327, ""},
      {&by_host, "not a url", -327, ""},
      {&always, "http://x.corp/page", 0, "SOCKS5 s:1"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(std::make_pair(c.net_error, std::string(c.proxies)),
              ask(*c.resolver, c.url))
        << c.url;
  }

  // The first script does not parse. The second parses but defines no FindProxyForURL, and it is
  // refused just the same.
  for (const char* broken :
       {"function FindProxyForURL( {", "var notAFunction = 1;"}) {
    mojo::Remote<proxy_resolver::mojom::ProxyResolver> refused;
    EXPECT_EQ(-327, create(broken, &refused)) << broken;
    // The reply may arrive before the news that the resolver's pipe has closed, so pending tasks
    // run before the connection is checked.
    base::RunLoop().RunUntilIdle();
    EXPECT_FALSE(refused.is_connected()) << broken;
  }
}

}  // namespace
}  // namespace kestrune

/*
 * Checks the registry in two parts: the scheme tables through insert, look up and erase, and then
 * the factory map built from them. The handlers add one to an integer of the test, which shows
 * which handler ran, or that none did.
 */
#include "shell/browser/net/scheme_handler_registry.h"

#include <string>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// The counter is bound as a raw pointer and must be alive whenever the handler runs. The
// completion is dropped unrun, which is why a test can pass a null one.
SchemeHandler CountingHandler(int* runs) {
  return base::BindRepeating(
      [](int* runs, const network::mojom::URLRequest&, HandlerCompletion) {
        ++*runs;
      },
      runs);
}

TEST(SchemeHandlerRegistryTest, TablesInsertIfAbsentAndStayApart) {
  SchemeHandlerRegistry registry;
  int first = 0, second = 0;
  EXPECT_TRUE(registry.RegisterProtocol(ProtocolType::kString, "app",
                                        CountingHandler(&first)));
  EXPECT_FALSE(registry.RegisterProtocol(ProtocolType::kBuffer, "app",
                                         CountingHandler(&second)));
  // The first entry keeps serving, with its own kind.
  ASSERT_EQ(registry.registered().count("app"), 1u);
  // This reference points into the map and holds only while "app" stays registered; inserting into
  // a std::map does not move its existing nodes.
  const SchemeHandlerEntry& entry = registry.registered().at("app");
  EXPECT_EQ(entry.type, ProtocolType::kString);
  entry.handler.Run(network::mojom::URLRequest(), HandlerCompletion());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  // Both tables may hold a scheme; neither touches the other.
  EXPECT_TRUE(registry.InterceptProtocol(ProtocolType::kGeneric, "app",
                                         CountingHandler(&second)));
  EXPECT_TRUE(registry.IsProtocolRegistered("app"));
  EXPECT_TRUE(registry.IsProtocolIntercepted("app"));
  // The first removal takes out the intercepted entry alone; repeating it below finds nothing and
  // returns false.
  EXPECT_TRUE(registry.UninterceptProtocol("app"));
  EXPECT_TRUE(registry.IsProtocolRegistered("app"));
  EXPECT_FALSE(registry.UninterceptProtocol("app"));

  // Keys are exact: no lower-casing.
  EXPECT_FALSE(registry.IsProtocolRegistered("App"));
  EXPECT_FALSE(registry.UnregisterProtocol("App"));
  EXPECT_TRUE(registry.UnregisterProtocol("app"));
  EXPECT_FALSE(registry.IsProtocolRegistered("app"));
  EXPECT_FALSE(registry.UnregisterProtocol("app"));
}

TEST(SchemeHandlerRegistryTest, FactoriesForRegisteredSchemesAndFiles) {
  // Binding mojo pipes needs a current task runner, so the environment is declared first and, by
  // reverse destruction, goes last.
  base::test::TaskEnvironment task_environment;
  SchemeHandlerRegistry registry;
  int runs = 0;
  ASSERT_TRUE(registry.RegisterProtocol(ProtocolType::kString, "app",
                                        CountingHandler(&runs)));
  ASSERT_TRUE(registry.InterceptProtocol(ProtocolType::kString, "https",
                                         CountingHandler(&runs)));
  // [file access allowed, "file" already present, "file" present after]
  const struct {
    bool allow_file_access;
    bool had_file;
    bool has_file;
  } cases[] = {
      {true, false, true},
      {false, false, false},
      {false, true, true},
      {true, true, true},
  };
  for (const auto& c : cases) {
    content::ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories;
    // operator[] inserts an unbound remote, so the is_valid() check below passes only if the call
    // replaced the value, not merely kept the key.
    if (c.had_file)
      factories["file"];
    registry.RegisterURLLoaderFactories(&factories, c.allow_file_access);
    EXPECT_EQ(factories.count("file") > 0, c.has_file);
    if (c.has_file) {
      EXPECT_TRUE(factories["file"].is_valid());
    }
    ASSERT_EQ(factories.count("app"), 1u);
    EXPECT_TRUE(factories["app"].is_valid());
    // Intercepted schemes get no factory of their own here.
    EXPECT_EQ(factories.count("https"), 0u);
  }
  // Four rounds of building factories ran no handler: creating a factory is not yet a request.
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace kestrune

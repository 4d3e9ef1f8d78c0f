/*
 * Checks how registering a URL scheme changes parsing, the origin and the published scheme lists.
 * Each test holds a ScopedSchemeRegistryForTests while it registers, so its additions end with
 * that scope and no test depends on another having run first.
 */
#include "url/url_util.h"

#include "gtest/gtest.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace url {
namespace {

TEST(URLSchemeRegistryTest, ARegisteredStandardSchemeParsesWithAHost) {
  ScopedSchemeRegistryForTests registry;
  // Before: an opaque host kept as written, a backslash kept in the path.
  EXPECT_FALSE(GURL("app://bundle/Index.html").IsStandard());
  EXPECT_EQ("Bundle", GURL("app://Bundle/a").host());
  EXPECT_EQ("/a\\c", GURL("app://Bundle/a\\c").path());

  // Both spellings end as the single entry "app" in the list checked below: names are lowercased
  // and a repeated one is dropped.
  AddStandardScheme("App", SCHEME_WITH_HOST);
  AddStandardScheme("app", SCHEME_WITH_HOST);
  // Now the host is lowercased and the path is resolved: "/a/../b\c" loses "a" to the dot segment
  // and its backslash turns into a slash, giving "/b/c".
  const GURL url("app://Bundle/a/../b\\c?q#f");
  EXPECT_TRUE(url.IsStandard());
  EXPECT_EQ("bundle", url.host());
  EXPECT_EQ("/b/c", url.path());
  EXPECT_EQ("app://bundle/b/c?q#f", url.spec());
  EXPECT_EQ("app://bundle", Origin::Create(url).Serialize());
  EXPECT_EQ((std::vector<std::string>{"app"}), GetRegisteredStandardSchemes());
  // A built-in one is not listed again.
  AddStandardScheme("https", SCHEME_WITH_HOST);
  EXPECT_EQ(1u, GetRegisteredStandardSchemes().size());
}

TEST(URLSchemeRegistryTest, SecureAndCorsListsStartWithTheBuiltInOnes) {
  ScopedSchemeRegistryForTests registry;
  EXPECT_EQ((std::vector<std::string>{"https", "about", "data", "wss"}),
            GetSecureSchemes());
  EXPECT_EQ((std::vector<std::string>{"https", "http", "data"}),
            GetCorsEnabledSchemes());
  // Of these four calls only two change a list: "https" is already there and the empty name is
  // ignored.
  AddSecureScheme("app");
  AddSecureScheme("https");
  AddCorsEnabledScheme("APP");
  AddCorsEnabledScheme("");
  EXPECT_EQ((std::vector<std::string>{"https", "about", "data", "wss", "app"}),
            GetSecureSchemes());
  EXPECT_EQ((std::vector<std::string>{"https", "http", "data", "app"}),
            GetCorsEnabledSchemes());
}

TEST(URLSchemeRegistryTest, TheRegistryGoesBackAfterATest) {
  {
    ScopedSchemeRegistryForTests registry;
    AddStandardScheme("kept", SCHEME_WITH_HOST);
    EXPECT_TRUE(IsStandardScheme("kept"));
  }
  EXPECT_FALSE(IsStandardScheme("kept"));
  EXPECT_TRUE(IsStandardScheme("file"));
}

}  // namespace
}  // namespace url

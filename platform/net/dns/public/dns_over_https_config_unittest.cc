/*
 * Checks which templates are accepted and whether they select GET or POST, then how a whole list
 * is parsed.
 */
#include "net/dns/public/dns_over_https_config.h"

#include "gtest/gtest.h"
#include "net/dns/public/dns_over_https_server_config.h"

namespace net {
namespace {

TEST(DnsOverHttpsServerConfigTest, FromString) {
  struct Case {
    const char* doh_template;
    bool valid;
    bool use_post;
  } cases[] = {
      {"https://dns.example/dns-query{?dns}", true, false},
      {"https://dns.example/dns-query", true, true},
      {"https://dns.example/{?foo,dns}", true, false},
      {"https://dns.example:8443/q{?dns}&x=1", true, false},
      {"https://dns.example/{path}/q", true, true},
      {"http://dns.example/dns-query{?dns}", false, false},
      {"https://{?dns}", false, false},
      {"https://dns.example/{?dns", false, false},
      {"https://dns.example/dns}", false, false},
      {"https://dns.example/{}", false, false},
      {"https://dns.example/{?}", false, false},
      {"https://dns.example/{?d ns}", false, false},
      {"https://dns.example/{{?dns}}", false, false},
      {"not a template", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doh_template);
    auto config = DnsOverHttpsServerConfig::FromString(c.doh_template);
    // This must be fatal, because the checks below are skipped for an empty config.
    ASSERT_EQ(c.valid, config.has_value());
    if (config) {
      EXPECT_EQ(c.doh_template, config->server_template());
      EXPECT_EQ(c.use_post, config->use_post());
    }
  }
}

TEST(DnsOverHttpsConfigTest, LaxParsingKeepsTheGoodTemplatesInOrder) {
  DnsOverHttpsConfig config = DnsOverHttpsConfig::FromStringLax(
      "  https://a.example/q{?dns}\n junk http://b.example/q "
      "https://c.example/q\t");
  // Of the four pieces, "junk" and the http: template are dropped. The count is asserted first so
  // that the indexing below stays in range.
  ASSERT_EQ(2u, config.servers().size());
  EXPECT_EQ("https://a.example/q{?dns}", config.servers()[0].server_template());
  EXPECT_EQ("https://c.example/q", config.servers()[1].server_template());
  EXPECT_TRUE(DnsOverHttpsConfig::FromStringLax("").servers().empty());
}

}  // namespace
}  // namespace net

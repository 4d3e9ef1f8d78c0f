/*
 * Table-driven tests for the small building blocks of the network code: error names, address text,
 * registrable domains and the site used for cookies. The tests share no state, and a trace in each
 * loop names the failing row.
 */
#include <string>

#include "gtest/gtest.h"
#include "net/base/ip_endpoint.h"
#include "net/base/net_errors.h"
#include "net/base/registry_controlled_domain.h"
#include "net/cookies/site_for_cookies.h"
#include "url/gurl.h"

namespace net {
namespace {

// The last two rows show that a number without a name, negative or positive, is printed as it is.
// Some rows use bare numbers, which pins the values as well as the names.
TEST(NetErrorsTest, Names) {
  struct Case {
    int error;
    const char* text;
  } cases[] = {
      {OK, "net::OK"},
      {ERR_IO_PENDING, "net::ERR_IO_PENDING"},
      {ERR_FAILED, "net::ERR_FAILED"},
      {ERR_INSUFFICIENT_RESOURCES, "net::ERR_INSUFFICIENT_RESOURCES"},
      {-105, "net::ERR_NAME_NOT_RESOLVED"},
      {-202, "net::ERR_CERT_AUTHORITY_INVALID"},
      {-310, "net::ERR_TOO_MANY_REDIRECTS"},
      {-9999, "net::ERR_UNKNOWN_-9999"},
      {7, "net::ERR_UNKNOWN_7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.text, ErrorToString(c.error));
  }
  EXPECT_EQ("ERR_FAILED", ErrorToShortString(-2));
}

// Parses each literal and prints it again, so the expected text is the shortened form rather than
// the input. Of two equally long zero runs the first becomes "::", a longer run wins over an
// earlier one, and a single zero group stays "0". In the mapped address the bytes 1 and 2 join to
// 0x0102, printed as "102".
TEST(IPEndPointTest, TextAndFamily) {
  struct Case {
    const char* literal;
    const char* text;
    AddressFamily family;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20", ADDRESS_FAMILY_IPV4},
      {"0.0.0.0", "0.0.0.0", ADDRESS_FAMILY_IPV4},
      {"::1", "::1", ADDRESS_FAMILY_IPV6},
      {"2001:0DB8:0000:0000:0001:0000:0000:0001", "2001:db8::1:0:0:1",
       ADDRESS_FAMILY_IPV6},
      {"fe80:0:0:1::", "fe80:0:0:1::", ADDRESS_FAMILY_IPV6},
      // No dotted tail for mapped addresses.
      {"::ffff:1.2.3.4", "::ffff:102:304", ADDRESS_FAMILY_IPV6},
      {"1:0:2:0:3:0:4:0", "1:0:2:0:3:0:4:0", ADDRESS_FAMILY_IPV6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    IPAddress address;
    // Fatal on failure, as the checks below would only describe an empty address.
    ASSERT_TRUE(address.AssignFromIPLiteral(c.literal));
    // The port is there to show that it stays out of the text.
    IPEndPoint end_point(address, 443);
    EXPECT_EQ(c.text, end_point.ToStringWithoutPort());
    EXPECT_EQ(c.family, end_point.GetFamily());
  }
  // Starts from a valid address so that the two refused literals can be shown to leave it
  // unchanged.
  IPAddress address(1, 2, 3, 4);
  EXPECT_FALSE(address.AssignFromIPLiteral("[::1]"));
  EXPECT_FALSE(address.AssignFromIPLiteral("1.2.3"));
  EXPECT_EQ("1.2.3.4", address.ToString());
  EXPECT_EQ(ADDRESS_FAMILY_UNSPECIFIED, IPEndPoint().GetFamily());
  EXPECT_EQ("", IPEndPoint().ToStringWithoutPort());
}

TEST(RegistryControlledDomainTest, Rules) {
  constexpr char kList[] =
      "// comment\n"
      "com\n"
      "uk\n"
      "co.uk\n"
      "*.ck\n"
      "!www.ck\n"
      "github.io\n";
  // An empty `domain` means there is none: the host is itself a suffix, is an IP address, or has
  // an empty label.
  struct Case {
    const char* host;
    const char* domain;
  } cases[] = {
      {"www.example.com", "example.com"},
      {"example.com", "example.com"},
      {"com", ""},
      {"a.b.example.co.uk", "example.co.uk"},
      {"co.uk", ""},
      {"foo.bar.ck", "foo.bar.ck"},
      {"bar.ck", ""},
      {"www.ck", "www.ck"},
      {"a.www.ck", "www.ck"},
      {"me.github.io", "me.github.io"},
      // Unknown top-level labels are suffixes of their own.
      {"a.b.internal", "b.internal"},
      {"localhost", ""},
      {"127.0.0.1", ""},
      {"::1", ""},
      {"a..com", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(c.domain,
              registry_controlled_domains::GetDomainAndRegistryForTesting(
                  c.host, kList));
  }
}

// The site keeps the scheme and the registrable domain and drops the subdomain, port, path and
// query. Hosts without such a domain, like "localhost" or an IP address, are kept whole; a data:
// or invalid URL gives an empty one.
TEST(SiteForCookiesTest, RepresentativeUrl) {
  struct Case {
    const char* url;
    const char* site;
  } cases[] = {
      {"https://www.example.com/path?q", "https://example.com/"},
      {"http://localhost:8080/", "http://localhost/"},
      {"http://10.0.0.1/", "http://10.0.0.1/"},
      {"data:text/plain,x", ""},
      {"not a url", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.site,
              SiteForCookies::FromUrl(GURL(c.url)).RepresentativeUrl().spec());
  }
  EXPECT_TRUE(SiteForCookies().IsNull());
}

}  // namespace
}  // namespace net

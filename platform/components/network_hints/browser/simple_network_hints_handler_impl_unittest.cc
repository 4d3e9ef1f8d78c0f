/*
 * Runs HintOrigin over hints that are accepted and hints that are refused, with an invalid result
 * compared as "".
 */
#include "components/network_hints/browser/simple_network_hints_handler_impl.h"

#include "gtest/gtest.h"

namespace network_hints {
namespace {

// Accepted hints come back reduced to scheme, host and port: the host in lower case, port 8080
// kept, and port 443 dropped as the default of https.
TEST(SimpleNetworkHintsHandlerTest, HintsNameWebOriginsOnly) {
  const struct {
    const char* hint;
    const char* origin;  // "" for a hint that is refused
  } cases[] = {
      {"https://cdn.example.test/a/b?c#d", "https://cdn.example.test/"},
      {"http://Example.TEST:8080", "http://example.test:8080/"},
      {"https://example.test:443/", "https://example.test/"},
      {"ftp://files.example.test/", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    GURL origin = SimpleNetworkHintsHandlerImpl::HintOrigin(c.hint);
    EXPECT_EQ(c.origin, origin.is_valid() ? origin.spec() : "") << c.hint;
  }
}

}  // namespace
}  // namespace network_hints

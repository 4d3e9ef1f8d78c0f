/*
 * Checks how URL text is parsed into a GURL and how an origin is derived from the result. Two
 * tests walk tables that pair an input with its expected text, then hand-picked URLs cover single
 * components, port defaults and the identity of opaque origins. The origin cases start from a
 * parsed GURL, so a change in parsing can fail them too.
 */
#include "url/gurl.h"

#include "gtest/gtest.h"
#include "url/origin.h"

namespace {

TEST(GURLTest, Canonicalization) {
  // Numeric hosts are worked out by value: 3232235521 is 192*2^24 + 168*2^16 + 1, hence
  // 192.168.0.1. In 0x7f.1 the last number fills the remaining three bytes, giving 127.0.0.1.
  struct Case {
    const char* input;
    const char* spec;  // "" for an invalid URL.
  } cases[] = {
      {"HTTP://Example.COM", "http://example.com/"},
      {"  https://a.b/c?d#e  ", "https://a.b/c?d#e"},
      {"http://example.com:80/x", "http://example.com/x"},
      {"https://example.com:443", "https://example.com/"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"http://example.com:080/", "http://example.com/"},
      {"http://example.com:65536/", ""},
      {"http://example.com:12a/", ""},
      {"http://a/b/./c/../d", "http://a/b/d"},
      {"http://a/b/%2e%2E/c/d/..", "http://a/c/"},
      {"http://a/../../x", "http://a/x"},
      {"http:\\\\a\\b\\c", "http://a/b/c"},
      {"http:///a/b", "http://a/b"},
      {"http://a/p a?q \"x\"#f g", "http://a/p%20a?q%20%22x%22#f%20g"},
      {"http://a/caf\xc3\xa9", "http://a/caf%C3%A9"},
      {"http://a/%41", "http://a/%41"},
      {"http://a/\tb\nc", "http://a/bc"},
      {"http://user:pa ss@h/", "http://user:pa%20ss@h/"},
      {"http://@h/", "http://h/"},
      {"http://192.168.0.1/", "http://192.168.0.1/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://3232235521/", "http://192.168.0.1/"},
      {"http://256.1.1.1/", ""},
      {"http://[0:0::1]:81/", "http://[::1]:81/"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[::1/", ""},
      {"http://exa mple.com/", ""},
      {"http://ex%41mple.com/", "http://example.com/"},
      {"http://caf\xc3\xa9.com/", ""},
      {"http://", ""},
      {"file:///tmp/a b", "file:///tmp/a%20b"},
      {"file://localhost/etc", "file:///etc"},
      {"file:/x/../y", "file:///y"},
      {"about:blank", "about:blank"},
      {"data:text/plain,a b", "data:text/plain,a b"},
      {"Custom://Host:9/p/../q", "custom://Host:9/q"},
      {"mailto:x@y", "mailto:x@y"},
      {"no-scheme", ""},
      {"1http://a/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    GURL url(c.input);
    // An empty expected text doubles as the invalid flag, so one column drives both checks; spec()
    // is empty for an invalid URL.
    EXPECT_EQ(*c.spec != '\0', url.is_valid());
    EXPECT_EQ(c.spec, url.spec());
  }
}

TEST(GURLTest, Components) {
  GURL url("HTTPS://u:p@Host.Example:8443/a/b?x=1#frag");
  ASSERT_TRUE(url.is_valid());
  EXPECT_EQ("https", url.scheme());
  EXPECT_EQ("u", url.username());
  EXPECT_EQ("p", url.password());
  EXPECT_EQ("host.example", url.host());
  EXPECT_EQ("8443", url.port());
  EXPECT_EQ(8443, url.IntPort());
  EXPECT_EQ("/a/b", url.path());
  EXPECT_EQ("x=1", url.query());
  EXPECT_EQ("frag", url.ref());
  EXPECT_TRUE(url.SchemeIsHTTPOrHTTPS());
  EXPECT_FALSE(url.HostIsIPAddress());
  EXPECT_EQ("https://host.example:8443/", url.GetWithEmptyPath().spec());

  GURL plain("http://h/");
  // IntPort() reports only a port written in the URL, while EffectiveIntPort() falls back to the
  // default of http.
  EXPECT_EQ(-1, plain.IntPort());
  EXPECT_EQ(80, plain.EffectiveIntPort());
  EXPECT_FALSE(plain.has_query());
  EXPECT_FALSE(plain.has_ref());
  // A bare "?" gives a query of length 0, which counts as present; an absent one has length -1.
  EXPECT_TRUE(GURL("http://h/?").has_query());

  GURL v6("ws://[::1]:9/");
  EXPECT_TRUE(v6.HostIsIPAddress());
  EXPECT_EQ("[::1]", v6.host());
  EXPECT_EQ("::1", v6.HostNoBrackets());

  GURL invalid("http://exa mple/");
  // An invalid URL yields empty components, yet its input text stays readable through
  // possibly_invalid_spec().
  EXPECT_EQ("", invalid.host());
  EXPECT_EQ("http://exa mple/", invalid.possibly_invalid_spec());
  EXPECT_FALSE(GURL("about:blank").GetWithEmptyPath().is_valid());
}

TEST(OriginTest, CreateAndSerialize) {
  // custom has no default port, so its origin holds port 0 and serializes without one. The last
  // three rows become opaque by different routes: the file check, a URL with no host and an
  // invalid URL.
  struct Case {
    const char* url;
    const char* serialized;
  } cases[] = {
      {"https://example.com/a?b", "https://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"http://example.com:80/", "http://example.com"},
      {"custom://app/x", "custom://app"},
      {"file:///etc/passwd", "null"},
      {"data:text/plain,x", "null"},
      {"not a url", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.serialized, url::Origin::Create(GURL(c.url)).Serialize());
  }

  url::Origin a = url::Origin::Create(GURL("https://e.com/x"));
  // Port 443 is the https default, so writing it out changes nothing; http differs in both scheme
  // and port.
  EXPECT_TRUE(a.IsSameOriginWith(GURL("https://e.com:443/y")));
  EXPECT_FALSE(a.IsSameOriginWith(GURL("http://e.com/")));
  EXPECT_EQ(443, a.port());
  url::Origin opaque1, opaque2;
  EXPECT_NE(opaque1, opaque2);
  // A copy keeps the nonce, so it equals its source, whereas each default construction draws a new
  // one.
  EXPECT_EQ(opaque1, url::Origin(opaque1));
  EXPECT_TRUE(opaque1 < opaque2 || opaque2 < opaque1);
  EXPECT_FALSE(opaque1.GetURL().is_valid());
}

}  // namespace

/*
 * Tests cookie access over a libsoup jar: the SameSite check on cookie lines, one frame's
 * document.cookie, store-wide change notifications and the making of canonical cookies. The
 * fixture owns the jar, and ServerSets puts cookies into it directly, as response headers would.
 * FrameCookies reads and writes that same jar over a mojo pipe for one fixed document, while
 * CookieManager reports the changes made to it. Since the jar is shared, later expectations depend
 * on what earlier calls left behind. Replies and notifications arrive only while a RunLoop runs.
 */
#include "services/network/cookie_manager.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace network {
namespace {

class CookieManagerTest : public testing::Test {
 protected:
  CookieManagerTest() : jar_(soup_cookie_jar_new()) {}
  // Frames and managers made in a test body are already gone here, so the fixture drops its own
  // reference after theirs.
  ~CookieManagerTest() override { g_object_unref(jar_); }

  // Cookies as a server would set them for `url`.
  void ServerSets(const std::string& url, const std::string& header) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    // The jar parses the whole header, HttpOnly included, so a test can plant cookies that script
    // must not see.
    soup_cookie_jar_set_cookie(jar_, uri, header.c_str());
    g_uri_unref(uri);
  }

  // Mojo delivery and the RunLoops need a task runner on this thread; this member supplies it for
  // the whole test.
  base::test::SingleThreadTaskEnvironment task_environment_;
  SoupCookieJar* jar_;
};

// One frame's document.cookie over a pipe, as a renderer reaches it.
class FrameCookies {
 public:
  // The bound getter gives the same document on every call, so this frame never navigates. An
  // empty `top` makes the document its own top-level page, which is the same-site case.
  FrameCookies(SoupCookieJar* jar, const std::string& document,
               const std::string& top = "")
      : impl_(jar, base::BindRepeating(
                       [](GURL url, GURL top) {
                         return RestrictedCookieManager::Document{url, top};
                       },
                       GURL(document), GURL(top.empty() ? document : top))) {
    remote_.Bind(receiver_.BindNewPipeAndPassRemote());
  }

  std::string Get(const std::string& url) {
    // Stays in place if the reply never comes, so a dropped call cannot pass for an empty cookie
    // string.
    std::string result = "<no reply>";
    base::RunLoop loop;
    remote_->GetCookiesString(url, base::BindOnce(
                                       [](std::string* out, base::OnceClosure done,
                                          const std::string& cookies) {
                                         *out = cookies;
                                         std::move(done).Run();
                                       },
                                       &result, loop.QuitClosure()));
    // Runs what is queued instead of waiting for the quit closure, so a call that gets no reply
    // fails an expectation rather than hanging the test.
    loop.RunUntilIdle();
    return result;
  }

  void Set(const std::string& url, const std::string& line) {
    base::RunLoop loop;
    remote_->SetCookieFromString(url, line, loop.QuitClosure());
    loop.RunUntilIdle();
  }

 private:
  RestrictedCookieManager impl_;
  // Declared after impl_, which it points to, so it is destroyed first and cannot dispatch to a
  // dead object.
  mojo::Receiver<mojom::RestrictedCookieManager> receiver_{&impl_};
  mojo::Remote<mojom::RestrictedCookieManager> remote_;
};

// The text before the first semicolon is the cookie itself, so "samesite=1" merely names a cookie.
// After that an attribute counts by its whole name, whatever its case, the spaces around it or a
// missing value: " SAMESITE = Lax" matches and "SameSiteX" does not.
TEST(CookieLineTest, OnlyAnAttributeNamesSameSite) {
  const struct {
    const char* line;
    bool names_same_site;
  } cases[] = {
      {"a=1", false},
      {"a=1; Path=/", false},
      {"a=1; SameSite=Strict", true},
      {"a=1;samesite=none; Secure", true},
      {"a=1; Path=/;  SAMESITE = Lax", true},
      {"a=1; SameSite", true},
      // A name or value that says it is no attribute.
      {"samesite=1", false},
      {"a=SameSite=Lax", false},
      {"a=1; Path=/SameSite", false},
      {"a=1; SameSiteX=Lax", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.names_same_site, CookieLineNamesSameSite(c.line)) << c.line;
}

TEST_F(CookieManagerTest, DocumentCookieRules) {
  // Of these seven cookies the page below may read four. "hidden" is HttpOnly, "gone" expires at
  // once and "theirs" belongs to another host.
  ServerSets("https://site.test/", "server=1; Path=/; SameSite=Lax");
  ServerSets("https://site.test/", "everywhere=0; Path=/; SameSite=None; Secure");
  ServerSets("https://site.test/", "hidden=2; Path=/; HttpOnly");
  ServerSets("https://site.test/", "deep=3; Path=/a/b");
  ServerSets("https://site.test/", "strict=4; Path=/; SameSite=Strict");
  ServerSets("https://site.test/", "gone=5; Path=/; Max-Age=0");
  ServerSets("https://other.test/", "theirs=6; Path=/");

  // The document lies under /a/b, so the "deep" cookie applies to it; the longer path also puts
  // that cookie first in the string.
  FrameCookies page(jar_, "https://site.test/a/b/page.html");
  // [line the page sets, what it reads afterwards]
  const struct {
    // Null in the first row, which reads the jar before the page has set anything.
    const char* line;
    const char* expected;
  } rows[] = {
      {nullptr, "deep=3; server=1; everywhere=0; strict=4"},
      {"mine=7; Path=/", "deep=3; server=1; everywhere=0; strict=4; mine=7"},
      // Script can neither make nor replace an HttpOnly cookie.
      {"made=8; Path=/; HttpOnly", "deep=3; server=1; everywhere=0; strict=4; mine=7"},
      {"hidden=changed; Path=/", "deep=3; server=1; everywhere=0; strict=4; mine=7"},
      // A past expiry deletes.
      {"mine=x; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "deep=3; server=1; everywhere=0; strict=4"},
      // Other hosts, public suffixes and broken lines are refused.
      {"evil=1; Domain=other.test", "deep=3; server=1; everywhere=0; strict=4"},
      {"evil=2; Domain=test", "deep=3; server=1; everywhere=0; strict=4"},
      {"evil=3\r\nX: y", "deep=3; server=1; everywhere=0; strict=4"},
      // The jar lists domain cookies before host ones of the same path.
      {"wide=9; Domain=site.test; Path=/", "deep=3; wide=9; server=1; everywhere=0; strict=4"},
  };
  // The rows build on each other: "mine=7" stays in the expected strings until the row with the
  // past expiry removes it. A refused line must leave the string exactly as the row before had it.
  for (const auto& row : rows) {
    if (row.line)
      page.Set("https://site.test/a/b/page.html", row.line);
    EXPECT_EQ(row.expected, page.Get("https://site.test/a/b/page.html"))
        << (row.line ? row.line : "(first read)");
  }

  // Paths: a document elsewhere on the site does not see /a/b's cookie.
  FrameCookies root(jar_, "https://site.test/");
  EXPECT_EQ("wide=9; server=1; everywhere=0; strict=4", root.Get("https://site.test/"));
  // SameSite: a frame of the site inside another site's page gets only
  // the cookies made for everywhere; a script's cookie without SameSite is
  // lax, so it stays home too.
  FrameCookies embedded(jar_, "https://site.test/", "https://other.test/");
  // "wide" was set by script without SameSite and "server" is explicitly Lax, so both are withheld
  // here along with "strict".
  EXPECT_EQ("everywhere=0", embedded.Get("https://site.test/"));
  // Secure cookies cannot come from an insecure page.
  FrameCookies plain(jar_, "http://plain.test/");
  plain.Set("http://plain.test/", "s=1; Secure");
  // Shows that this page can set cookies at all, so the missing "s" comes down to its Secure
  // attribute.
  plain.Set("http://plain.test/", "p=2");
  EXPECT_EQ("p=2", plain.Get("http://plain.test/"));
  // Schemes without cookies have none.
  FrameCookies file(jar_, "file:///tmp/x.html");
  file.Set("file:///tmp/x.html", "f=1");
  EXPECT_EQ("", file.Get("file:///tmp/x.html"));
}

TEST_F(CookieManagerTest, AnotherOriginIsABadMessage) {
  std::vector<std::string> bad;
  // The handler is process-wide and holds a pointer to the local `bad`, so it has to be reset
  // before this test returns.
  mojo::SetDefaultProcessErrorHandler(base::BindRepeating(
      [](std::vector<std::string>* bad, const std::string& error) { bad->push_back(error); },
      &bad));
  ServerSets("https://other.test/", "theirs=6; Path=/");
  // [document, URL asked for, reported as bad]
  const struct {
    const char* document;
    // Path and query do not matter to the origin, but scheme and port do, so the http and :8443
    // rows are bad. A file document has an opaque origin: only its own URL passes, with the
    // fragment ignored, so b.html is refused to a.html.
    const char* url;
    bool bad;
  } rows[] = {
      {"https://site.test/", "https://site.test/deeper?q", false},
      {"https://site.test/", "https://other.test/", true},
      {"https://site.test/", "http://site.test/", true},
      {"https://site.test/", "https://site.test:8443/", true},
      {"https://site.test/", "not a url", true},
      {"file:///tmp/a.html", "file:///tmp/a.html#top", false},
      {"file:///tmp/a.html", "file:///tmp/b.html", true},
  };
  for (const auto& row : rows) {
    // Reports pile up in `bad`, so without this one bad row would make the good rows after it look
    // bad too.
    bad.clear();
    // A bad message closes the pipe: a fresh one per row.
    FrameCookies page(jar_, row.document);
    std::string got = page.Get(row.url);
    // Some reply is expected even for a bad message: the next check wants an empty string, not the
    // "<no reply>" text. Good rows also read as empty, because site.test has no cookies in this
    // test.
    EXPECT_EQ(row.bad, !bad.empty()) << row.url;
    // Never another origin's cookies ("theirs").
    EXPECT_EQ("", got) << row.url;
  }
  bad.clear();
  FrameCookies planter(jar_, "https://site.test/");
  // Writing is checked as well as reading: the call must be reported, and the jar must not gain
  // the cookie.
  planter.Set("https://other.test/", "planted=1");
  EXPECT_FALSE(bad.empty());
  // Reads through other.test's own document, which would show "planted" if the refused call had
  // stored it.
  FrameCookies other(jar_, "https://other.test/");
  EXPECT_EQ("theirs=6", other.Get("https://other.test/"));
  mojo::SetDefaultProcessErrorHandler({});
}

TEST_F(CookieManagerTest, ChangesCarryTheirCause) {
  // The manager and its listener are in place before the first cookie is set, so that the first
  // insertion is reported as well.
  CookieManager manager(jar_);
  struct Listener : mojom::CookieChangeListener {
    void OnCookieChange(mojom::CookieChangeInfoPtr change) override {
      // Flattened to "name=value cause", for example "a=1" and the number of INSERTED, so that one
      // vector comparison checks values, causes and order together.
      seen.push_back(change->cookie->name + "=" + change->cookie->value + " " +
                     std::to_string(change->cause));
    }
    std::vector<std::string> seen;
  } listener;
  mojo::Receiver<mojom::CookieChangeListener> receiver(&listener);
  manager.AddGlobalChangeListener(receiver.BindNewPipeAndPassRemote());

  ServerSets("https://c.test/", "a=1");
  // Replacing a cookie gives two notifications, first the old value as OVERWRITE, then the new one
  // as INSERTED.
  ServerSets("https://c.test/", "a=2");
  // A server's past expiry is an unknown deletion to the store.
  ServerSets("https://c.test/", "a=3; Max-Age=0");
  // The one-second life has not run out when the deletion follows directly, so the cause is
  // EXPLICIT and not expiry.
  ServerSets("https://c.test/", "b=1; Max-Age=1");
  auto filter = std::make_unique<mojom::CookieDeletionFilter>();
  filter->cookie_name = "b";
  manager.DeleteCookies(std::move(filter), base::BindOnce([](uint32_t) {}));
  // The notifications have been waiting in the pipe until now; this one run delivers them in the
  // order they were sent.
  base::RunLoop().RunUntilIdle();
  using Cause = net::CookieChangeCause;
  auto line = [](const char* cookie, Cause cause) {
    return std::string(cookie) + " " + std::to_string(static_cast<int>(cause));
  };
  // The deletion by Max-Age=0 reports "a=2", the cookie that was stored, and not the "a=3" of the
  // line that removed it.
  EXPECT_EQ((std::vector<std::string>{
                line("a=1", Cause::INSERTED), line("a=1", Cause::OVERWRITE),
                line("a=2", Cause::INSERTED), line("a=2", Cause::UNKNOWN_DELETION),
                line("b=1", Cause::INSERTED), line("b=1", Cause::EXPLICIT)}),
            listener.seen);
}

// Each row makes one cookie from separate fields and checks either the kept domain and path or the
// reason for refusal.
TEST(CanonicalCookieTest, SanitizedCookies) {
  using Status = net::CookieInclusionStatus;
  // [url, name, domain, path, secure, made, reason, domain kept, path kept]
  const struct {
    const char* url;
    // Prefixes bind regardless of case: "__host-n" with path "/x" is refused, as the prefix
    // demands path "/". "__Secure-n" fails without the secure flag, and a name containing "="
    // cannot be stored.
    const char* name;
    // Empty makes a host-only cookie, kept without a leading dot. A given domain must be the host
    // or a parent of it, so "c.a.b.test" fails for a.b.test. An IP address has no parents: "0.0.1"
    // fails, though it is a suffix of 127.0.0.1.
    const char* domain;
    // Empty takes the directory of the URL's path, so /x/y gives "/x". A path that does not start
    // with a slash is refused.
    const char* path;
    // Over plain http this is refused for a.b.test but accepted for the loopback address
    // 127.0.0.1.
    bool secure;
    // EXCLUDE_UNKNOWN_ERROR doubles as the mark for rows that should succeed; no row expects it as
    // a real refusal.
    Status::ExclusionReason reason;
    // With a given domain this is the lowercased name with one leading dot: both "B.TEST" and
    // ".a.b.test" end up dotted, while an IP address stays bare.
    const char* kept_domain;
    const char* kept_path;
  } rows[] = {
      {"http://a.b.test/x/y", "n", "", "", false, Status::EXCLUDE_UNKNOWN_ERROR, "a.b.test", "/x"},
      {"http://a.b.test/", "n", "B.TEST", "/", false, Status::EXCLUDE_UNKNOWN_ERROR, ".b.test", "/"},
      {"http://a.b.test/", "n", ".a.b.test", "/", false, Status::EXCLUDE_UNKNOWN_ERROR, ".a.b.test", "/"},
      {"http://a.b.test/", "n", "xb.test", "/", false, Status::EXCLUDE_INVALID_DOMAIN, "", ""},
      {"http://a.b.test/", "n", "c.a.b.test", "/", false, Status::EXCLUDE_INVALID_DOMAIN, "", ""},
      {"http://127.0.0.1/", "n", "0.0.1", "/", false, Status::EXCLUDE_INVALID_DOMAIN, "", ""},
      {"http://127.0.0.1/", "n", "127.0.0.1", "/", true, Status::EXCLUDE_UNKNOWN_ERROR, "127.0.0.1", "/"},
      {"http://a.b.test/", "n", "", "/", true, Status::EXCLUDE_SECURE_ONLY, "", ""},
      {"https://a.b.test/", "__Host-n", "", "/", true, Status::EXCLUDE_UNKNOWN_ERROR, "a.b.test", "/"},
      {"https://a.b.test/", "__host-n", "", "/x", true, Status::EXCLUDE_INVALID_PREFIX, "", ""},
      {"https://a.b.test/", "__Secure-n", "", "/", false, Status::EXCLUDE_INVALID_PREFIX, "", ""},
      {"ftp://a.b.test/", "n", "", "/", false, Status::EXCLUDE_NONCOOKIEABLE_SCHEME, "", ""},
      {"http://a.b.test/", "n=v", "", "/", false, Status::EXCLUDE_FAILURE_TO_STORE, "", ""},
      {"http://a.b.test/", "n", "", "x", false, Status::EXCLUDE_FAILURE_TO_STORE, "", ""},
  };
  for (const auto& row : rows) {
    net::CanonicalCookie cookie;
    Status status;
    bool made = net::CanonicalCookie::CreateSanitizedCookie(
        GURL(row.url), row.name, "v", row.domain, row.path, 0, 0, 0, row.secure,
        false, net::CookieSameSite::LAX_MODE, net::COOKIE_PRIORITY_MEDIUM, false,
        &cookie, &status);
    const bool expect_made = row.reason == Status::EXCLUDE_UNKNOWN_ERROR;
    EXPECT_EQ(expect_made, made) << row.url << " " << row.name << " " << row.domain;
    if (expect_made) {
      EXPECT_TRUE(status.IsInclude());
      EXPECT_EQ(row.kept_domain, cookie.domain) << row.url;
      EXPECT_EQ(row.kept_path, cookie.path) << row.url;
      // The sanitized result must also pass the check for cookies that are already canonical, so
      // the two sets of rules have to agree.
      EXPECT_TRUE(cookie.IsCanonical()) << row.url;
    } else {
      EXPECT_TRUE(status.HasExclusionReason(row.reason)) << row.url << " " << row.name;
    }
  }
}

}  // namespace
}  // namespace network

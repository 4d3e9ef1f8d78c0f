/*
 * Drives XMLHttpRequest from script in a test page whose loads are answered by a fake fetcher with
 * prepared responses. Most tests run a short script, wait for it to settle and compare a string
 * built from the event log or the object's properties. Others look at the requests the fetcher
 * received, or at how many loads it still has, to check sending and teardown. The fixture
 * registers the responses before the page loads, and the tests share them by path.
 */
#include <string>

#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/platform/loader/fetch/test_support/fake_resource_fetcher.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"

namespace blink {
namespace {

// The page runs on the same host as most of the fixtures, so paths such as '/ok' are same-origin
// requests.
class XMLHttpRequestTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Set before the Load() at the end, so the page is created with the fake fetcher already in
    // place.
    client().fetcher = &fetcher_;
    FakeResourceFetcher::Fixture ok;
    ok.body = "hello world";
    ok.mime_type = "text/plain";
    ok.http_status = 200;
    ok.status_text = "OK";
    // Splits the 11 bytes of "hello world" into 6 and 5, which makes the log show progress6 and
    // then progress11.
    ok.chunk_size = 6;
    // Mixed case, a repeated name and a cookie, to exercise sorting, joining and hiding of
    // response headers.
    ok.headers = {{"Content-Type", "text/plain"}, {"X-B", "2"}, {"x-a", "1"},
                  {"Set-Cookie", "s=1"}, {"X-B", "3"}};
    fetcher_.Serve("https://example.test/ok", ok);
    FakeResourceFetcher::Fixture json;
    json.body = R"({"n":5})";
    json.mime_type = "application/json";
    json.http_status = 200;
    fetcher_.Serve("https://example.test/j", json);
    // An HTTP error with a body: the load itself succeeds, so it ends in load and not in error.
    FakeResourceFetcher::Fixture missing;
    missing.body = "gone";
    missing.http_status = 404;
    missing.status_text = "Not Found";
    fetcher_.Serve("https://example.test/missing", missing);
    FakeResourceFetcher::Fixture moved;
    moved.body = "x";
    moved.http_status = 200;
    // The fragment must be missing from responseURL.
    moved.final_url = "https://example.test/to#f";
    moved.redirect_hops = {"https://example.test/via"};
    fetcher_.Serve("https://example.test/from", moved);
    FakeResourceFetcher::Fixture cross;
    cross.body = "c";
    cross.http_status = 200;
    // On another host and without an exposing header, so only Content-Type may be seen by script.
    cross.headers = {{"Content-Type", "text/plain"}, {"X-Private", "p"}};
    fetcher_.Serve("https://other.test/c", cross);
    FakeResourceFetcher::Fixture broken;
    broken.net_error = net::ERR_CONNECTION_REFUSED;
    fetcher_.Serve("https://example.test/broken", broken);
    FakeResourceFetcher::Fixture slow;
    slow.body = "late";
    // Held back, so the load is surely still running when a test aborts it, lets it time out or
    // leaves the page.
    slow.hold = true;
    fetcher_.Serve("https://example.test/slow", slow);
    fetcher_.Serve("data:text/plain,sync%20body", "sync body", "text/plain");
    Load("<p>page</p>");
  }

  // Starts `setup` (which has `x`, an XMLHttpRequest, and `log`, an array)
  // and gives the log once "loadend" came.
  std::string Events(const std::string& setup) {
    // The listeners are attached before the setup code runs, so the rs1 from open() is logged too.
    // Both names are globals because later scripts read them.
    Run("globalThis.log = []; globalThis.x = new XMLHttpRequest();"
        "for (const t of ['loadstart', 'progress', 'load', 'error', 'abort', 'timeout', 'loadend'])"
        "  x.addEventListener(t, (e) => log.push(t + (t === 'progress' ? e.loaded : '')));"
        "x.onreadystatechange = () => log.push('rs' + x.readyState);" + setup);
    // loadend comes last on success and on failure alike, so the log is complete once it appears.
    RunUntil([&] { return Run("log.includes('loadend')") == "true"; });
    return Run("log.join(' ')");
  }

  FakeResourceFetcher fetcher_;
};

TEST_F(XMLHttpRequestTest, AsyncLoads) {
  // Each row has the script to start with, the expected event log (null to leave it unchecked), an
  // expression evaluated afterwards and its expected value.
  const struct {
    const char* setup;
    const char* events;
    const char* after;
    const char* result;
  } cases[] = {
      {"x.open('GET', '/ok'); x.send();",
       "rs1 loadstart rs2 rs3 progress6 progress11 rs4 load loadend",
       "[x.status, x.statusText, x.responseText, x.response, x.responseURL].join('|')",
       "200|OK|hello world|hello world|https://example.test/ok"},
      {"x.open('GET', '/ok'); x.send();", nullptr,
       "JSON.stringify(x.getAllResponseHeaders()) + '|' + x.getResponseHeader('X-B') + '|' + x.getResponseHeader('set-cookie')",
       "\"content-type: text/plain\\r\\nx-a: 1\\r\\nx-b: 2, 3\\r\\n\"|2, 3|null"},
      {"x.open('GET', '/j'); x.responseType = 'json'; x.send();", nullptr,
       "x.response.n + '|' + x.responseType", "5|json"},
      {"x.open('GET', '/ok'); x.responseType = 'arraybuffer'; x.send();", nullptr,
       "x.response instanceof ArrayBuffer && new TextDecoder().decode(x.response)", "hello world"},
      {"x.open('GET', '/ok'); x.responseType = 'blob'; x.send();", nullptr,
       "x.response.size + '|' + x.response.type", "11|text/plain"},
      {"x.open('GET', '/ok'); x.responseType = 'json'; x.send();", nullptr,
       "String(x.response)", "null"},
      {"x.open('GET', '/ok'); x.responseType = 'json'; x.send();", nullptr,
       "try { x.responseText } catch (e) { e.name }", "InvalidStateError"},
      {"x.open('GET', '/missing'); x.send();", "rs1 loadstart rs2 rs3 progress4 rs4 load loadend",
       "[x.status, x.statusText, x.responseText].join('|')", "404|Not Found|gone"},
      {"x.open('GET', '/from'); x.send();", nullptr, "x.responseURL", "https://example.test/to"},
      {"x.open('GET', 'https://other.test/c'); x.send();", nullptr,
       "JSON.stringify(x.getAllResponseHeaders())", "\"content-type: text/plain\\r\\n\""},
      {"x.open('GET', '/broken'); x.send();", "rs1 loadstart rs4 error loadend",
       "[x.status, x.responseText, x.readyState].join('|')", "0||4"},
      {"x.open('GET', 'ftp://example.test/'); x.send();", "rs1 loadstart rs4 error loadend", "x.status", "0"},
      {"x.open('GET', '/slow'); x.send(); x.abort();", "rs1 loadstart rs4 abort loadend",
       "x.readyState + '|' + x.status", "0|0"},
      {"x.open('GET', '/slow'); x.timeout = 20; x.send();", "rs1 loadstart rs4 timeout loadend",
       "x.readyState", "4"},
  };
  // The rows share one page, but Events() makes a new request and an empty log for each.
  for (const auto& c : cases) {
    std::string events = Events(c.setup);
    if (c.events) {
      EXPECT_EQ(c.events, events) << c.setup;
    }
    // Evaluated after loadend, which is why the aborted request already shows readyState 0
    // although its log ends at rs4.
    EXPECT_EQ(c.result, Run(c.after)) << c.setup;
  }
  // The held loads were cancelled, not left running.
  EXPECT_EQ(0, fetcher_.active_loads());
}

TEST_F(XMLHttpRequestTest, RequestsAndUploads) {
  // One request covers several rules: a lower-case method, two spellings of one header name, a
  // forbidden header, credentials and a text body.
  std::string events = Events(
      "x.upload.onprogress = (e) => log.push('up' + e.loaded + '/' + e.total);"
      "x.upload.onload = () => log.push('upload');"
      "x.open('post', '/ok'); x.setRequestHeader('X-One', 'a'); x.setRequestHeader('x-one', 'b');"
      "x.setRequestHeader('Cookie', 'evil'); x.withCredentials = true; x.send('payload');");
  // The upload is reported when the response arrives, so up7/7 (the 7 bytes of "payload") and
  // upload stand before rs2.
  EXPECT_EQ("rs1 loadstart up7/7 upload rs2 rs3 progress6 progress11 rs4 load loadend", events);
  const ResourceRequest& sent = fetcher_.full_requests().back();
  EXPECT_EQ("POST", sent.method);
  EXPECT_EQ("payload", sent.body);
  EXPECT_EQ(CredentialsMode::kInclude, sent.credentials);
  EXPECT_EQ(RequestMode::kCors, sent.mode);
  // Two headers remain: the joined X-One and the Content-Type implied by the string body. The
  // Cookie header was dropped without an exception.
  ASSERT_EQ(2u, sent.headers.size());
  EXPECT_EQ("X-One", sent.headers[0].first);
  EXPECT_EQ("a, b", sent.headers[0].second);
  EXPECT_EQ("text/plain;charset=UTF-8", sent.headers[1].second);

  // The exact text of each exception is compared, including its name. The last row checks the
  // constants instead: DONE 4 plus LOADING 3 plus a new request's 0 gives 7.
  const struct {
    const char* script;
    const char* result;
  } errors[] = {
      {"new XMLHttpRequest().setRequestHeader('a', 'b')",
       "<exception: Uncaught InvalidStateError: Failed to execute 'setRequestHeader' on 'XMLHttpRequest': The object's state must be OPENED.>"},
      {"const r = new XMLHttpRequest(); r.open('GET', '/ok'); r.setRequestHeader('a b', 'c')",
       "<exception: Uncaught SyntaxError: Failed to execute 'setRequestHeader' on 'XMLHttpRequest': 'a b' is not a valid HTTP header field name.>"},
      {"new XMLHttpRequest().send()",
       "<exception: Uncaught InvalidStateError: Failed to execute 'send' on 'XMLHttpRequest': The object's state must be OPENED.>"},
      {"new XMLHttpRequest().open('TRACE', '/')",
       "<exception: Uncaught SecurityError: Failed to execute 'open' on 'XMLHttpRequest': 'TRACE' HTTP method is unsupported.>"},
      {"const r = new XMLHttpRequest(); r.open('GET', '/ok', false); r.responseType = 'json'",
       "<exception: Uncaught InvalidAccessError: Failed to set the 'responseType' property on 'XMLHttpRequest': The response type cannot be changed for synchronous requests made from a document.>"},
      {"XMLHttpRequest.DONE + XMLHttpRequest.prototype.LOADING + new XMLHttpRequest().readyState", "7"},
  };
  // The braces give each script its own block, so the rows can all declare a const r in the same
  // page.
  for (const auto& c : errors)
    EXPECT_EQ(c.result, Run(std::string("{") + c.script + "}")) << c.script;
}

TEST_F(XMLHttpRequestTest, SyncLoads) {
  // The result is there as soon as send() returns, with no waiting in the test itself.
  EXPECT_EQ("200|sync body|4|text/plain",
            Run("{ const r = new XMLHttpRequest(); r.open('GET', 'data:text/plain,sync%20body', false); r.send();"
                "[r.status, r.responseText, r.readyState, r.getResponseHeader('content-type')].join('|') }"));
  // An HTTP error is a normal answer for a synchronous request; only a load that fails, as in the
  // next case, throws.
  EXPECT_EQ("404|gone", Run("{ const r = new XMLHttpRequest(); r.open('GET', '/missing', false); r.send();"
                            "r.status + '|' + r.responseText }"));
  EXPECT_EQ("<exception: Uncaught NetworkError: Failed to execute 'send' on 'XMLHttpRequest': Failed to load 'https://example.test/broken'.>",
            Run("{ const r = new XMLHttpRequest(); r.open('GET', '/broken', false); r.send() }"));
}

TEST_F(XMLHttpRequestTest, LoadsEndWithTheDocument) {
  // The global keeps the request referenced, so it is the page change and not a collection that
  // ends the load.
  Run("globalThis.r = new XMLHttpRequest(); r.open('GET', '/slow'); r.send();");
  RunTasksFor(10);
  // Shows that the load was really running, without which the 0 further down would prove nothing.
  EXPECT_EQ(1, fetcher_.active_loads());
  Load("<p>next</p>");
  EXPECT_EQ(0, fetcher_.active_loads());
  // Lets the posted task that drops the request's last self reference run inside the test.
  RunTasksFor(10);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A request in flight that script no longer references still tells its
// listeners how it ended: a collection meanwhile takes neither it nor them.
TEST_F(XMLHttpRequestTest, UnreferencedRequestsInFlightKeepTheirListeners) {
  // Each r is local to its loop pass, and apart from its own listener nothing in script refers to
  // it after send(). Three requests make it likelier that a lost one is noticed.
  Run("globalThis.states = [];"
      "for (let i = 0; i < 3; i++) {"
      "  const r = new XMLHttpRequest(); r.open('GET', '/slow');"
      "  r.onreadystatechange = () => { if (r.readyState === 4) states.push(r.responseText); };"
      "  r.send();"
      "}");
  RunTasksFor(10);
  // Collected while the loads are held, so the requests survive only through the root entry made
  // by send().
  for (int i = 0; i < 3; ++i)
    CollectGarbage();
  // Lets the held loads finish; it must find them, or the wait below could not end.
  ASSERT_TRUE(fetcher_.Release("https://example.test/slow"));
  RunUntil([&] { return Run("states.length") == "3"; });
  // Each listener read its own request's text at readyState 4, so wrapper, listener and body all
  // lived on.
  EXPECT_EQ("late,late,late", Run("states.join()"));
}

}  // namespace
}  // namespace blink

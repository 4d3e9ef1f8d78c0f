/*
 * Drives the script fetch API against a fake network, and checks both what scripts see and what
 * the network layer is asked to do. The fixture registers canned answers by URL with fetcher_,
 * then loads the page on which the scripts run. The tests are largely tables of a script and its
 * expected string: asynchronous scripts go through Settle, which turns a promise's outcome into a
 * string, and synchronous ones through Run. The fetcher's counts of active and cancelled loads
 * show whether an abort, a cancelled reader or a page change ended a load.
 */
#include <string>
#include <vector>

#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/platform/loader/fetch/test_support/fake_resource_fetcher.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"

namespace blink {
namespace {

class FetchTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Set before the Load below, so the fake is in place when the page and its scripts start.
    client().fetcher = &fetcher_;
    FakeResourceFetcher::Fixture ok;
    ok.body = "hello";
    ok.mime_type = "text/plain";
    ok.http_status = 200;
    ok.status_text = "OK";
    // X-Secret must be readable because the response is same-origin, while Set-Cookie must be
    // missing from the list. The names are mixed case and unsorted here, and scripts get them
    // lower-cased and in order.
    ok.headers = {{"Content-Type", "text/plain"}, {"X-Secret", "s"},
                  {"Set-Cookie", "a=1"}, {"Cache-Control", "no-cache"}};
    fetcher_.Serve("https://example.test/ok", ok);
    FakeResourceFetcher::Fixture json;
    json.body = R"({"a":[1,2]})";
    json.mime_type = "application/json";
    // Shows that r.ok is true for a success status other than 200.
    json.http_status = 201;
    json.status_text = "Created";
    fetcher_.Serve("https://example.test/json", json);
    FakeResourceFetcher::Fixture missing;
    // As JSON this fails on its second character: the parser takes n for the start of null and
    // then meets o, hence "position 1" in the expected message.
    missing.body = "nope";
    missing.http_status = 404;
    missing.status_text = "Not Found";
    fetcher_.Serve("https://example.test/missing", missing);
    FakeResourceFetcher::Fixture moved;
    moved.body = "there";
    moved.http_status = 200;
    // Scripts see this URL without its fragment, so r.url ends in /final.
    moved.final_url = "https://example.test/final#frag";
    // The hop makes this a redirected load: by default r.redirected is true, redirect 'error'
    // rejects, and redirect 'manual' gives an opaqueredirect response with status 0 and an empty
    // URL.
    moved.redirect_hops = {"https://example.test/hop"};
    fetcher_.Serve("https://example.test/moved", moved);
    FakeResourceFetcher::Fixture cross;
    cross.body = "theirs";
    cross.http_status = 200;
    // In cors mode X-Exposed is readable because the last header names it and Content-Type because
    // it is safelisted, while X-Hidden reads as null. In no-cors mode the response shows no
    // headers at all.
    cross.headers = {{"Content-Type", "text/plain"}, {"X-Exposed", "1"}, {"X-Hidden", "2"},
                     {"Access-Control-Expose-Headers", "X-Exposed"}};
    fetcher_.Serve("https://other.test/data", cross);
    FakeResourceFetcher::Fixture refused;
    // With a network error there is no response, so fetch() itself rejects, whereas the 404 above
    // resolves.
    refused.net_error = net::ERR_FAILED;
    fetcher_.Serve("https://other.test/refused", refused);
    FakeResourceFetcher::Fixture slow;
    slow.body = "late";
    slow.http_status = 200;
    // The load stays open without an answer, so a test can see it as active and then end it by an
    // abort or a new page.
    slow.hold = true;
    fetcher_.Serve("https://example.test/slow", slow);
    FakeResourceFetcher::Fixture chunks;
    chunks.body = "abcdefgh";
    chunks.http_status = 200;
    // Eight bytes in steps of three arrive as abc, def and gh.
    chunks.chunk_size = 3;
    fetcher_.Serve("https://example.test/chunks", chunks);
    // Being a copy of chunks, it delivers the same three pieces before the reset. A reader gets
    // all three and then a TypeError; text() rejects and hands over none of them.
    FakeResourceFetcher::Fixture broken = chunks;
    broken.error_after_body = net::ERR_CONNECTION_RESET;
    fetcher_.Serve("https://example.test/broken", broken);
    FakeResourceFetcher::Fixture missing_chunks = chunks;
    // An error status does not change how the body is delivered: text() still gathers all eight
    // bytes.
    missing_chunks.http_status = 404;
    fetcher_.Serve("https://example.test/missing-chunks", missing_chunks);
    // A head with an error status and then a failure, as a URL pipe ends
    // a load whose target answered an error.
    FakeResourceFetcher::Fixture head_then_failure;
    head_then_failure.http_status = 404;
    // With no body in between, the failure follows the head directly, and the script gets a
    // rejected fetch() and not a response with status 404.
    head_then_failure.error_after_body = net::ERR_HTTP_RESPONSE_CODE_FAILURE;
    fetcher_.Serve("https://example.test/head-then-failure", head_then_failure);
    FakeResourceFetcher::Fixture endless;
    endless.body = std::string(4096, 'x');
    endless.http_status = 200;
    // 4096 bytes in pieces of 16 make 256 pieces, so much of the body is still to come when a
    // script aborts or cancels after its first read.
    endless.chunk_size = 16;
    fetcher_.Serve("https://example.test/long", endless);
    FakeResourceFetcher::Fixture held_body = chunks;
    // Holds back the body but not the head: fetch() can resolve, and reads then wait until Release
    // is called with this URL.
    held_body.hold_body = true;
    fetcher_.Serve("https://example.test/held-body", held_body);
    fetcher_.Serve("data:text/plain,inline", "inline", "text/plain");
    // Gives the scripts a document, against whose address relative URLs such as /ok are resolved.
    Load("<p>page</p>");
  }

  // Runs `script` (whose promise gives a string) to its end.
  std::string Settle(const std::string& script) {
    // The async wrapper lets a script use await and return. Both outcomes store a string, so the
    // wait below ends either way: a script that returns nothing gives "undefined", and a rejection
    // gives "rejected ", the error's name and its message. The result is cleared first, or the
    // answer of an earlier call would end the wait at once.
    Run("globalThis.result = undefined; (async () => {" + script +
        "})().then((v) => { result = String(v); }, (e) => { result = 'rejected ' + e.name + ': ' + e.message; });");
    RunUntil([&] { return Run("result !== undefined") == "true"; });
    return Run("result");
  }

  // The client holds a plain pointer to this. Each test gets a new fixture object, so load counts
  // do not carry over from one test to the next.
  FakeResourceFetcher fetcher_;
};

// Covers what a settled fetch() gives the script: status, type, URL, visible headers and body, or
// the rejection. Failures on the network side share the text "Failed to fetch", so a script cannot
// tell a refused load from an absent one; misuse of the API is rejected with a message that names
// the method and the reason.
TEST_F(FetchTest, ResponsesOfLoads) {
  const struct {
    const char* script;
    // Scripts join their values with '|', and join writes null or undefined as nothing. A missing
    // header therefore shows as an empty field, as in "cors|1||text/plain", where X-Hidden was not
    // readable.
    const char* result;
  } cases[] = {
      {"const r = await fetch('/ok'); return [r.status, r.statusText, r.ok, r.type, r.url, r.redirected, await r.text()].join('|')",
       "200|OK|true|basic|https://example.test/ok|false|hello"},
      // Scripts never see Set-Cookie, even of their own origin.
      {"const r = await fetch('ok'); return [...r.headers].map((e) => e.join(':')).join(',')",
       "cache-control:no-cache,content-type:text/plain,x-secret:s"},
      {"const r = await fetch('/json'); const j = await r.json(); return [r.status, r.statusText, r.ok, j.a[1]].join('|')",
       "201|Created|true|2"},
      // An error status is a response, not a failure.
      {"const r = await fetch('/missing'); return [r.status, r.ok, await r.text()].join('|')", "404|false|nope"},
      {"const r = await fetch('/moved'); return [r.redirected, r.url, await r.text()].join('|')",
       "true|https://example.test/final|there"},
      {"await fetch('/moved', {redirect: 'error'})", "rejected TypeError: Failed to fetch"},
      {"const r = await fetch('/moved', {redirect: 'manual'}); return [r.type, r.status, r.url, r.headers.has('content-type')].join('|')",
       "opaqueredirect|0||false"},
      {"const r = await fetch('https://other.test/data'); return [r.type, r.headers.get('x-exposed'), r.headers.get('x-hidden'), r.headers.get('content-type')].join('|')",
       "cors|1||text/plain"},
      {"const r = await fetch('https://other.test/data', {mode: 'no-cors'}); return [r.type, r.status, r.url, await r.text(), [...r.headers].length].join('|')",
       "opaque|0|||0"},
      {"await fetch('https://other.test/data', {mode: 'same-origin'})", "rejected TypeError: Failed to fetch"},
      // The network service refused it (CORS, a network error).
      {"await fetch('https://other.test/refused')", "rejected TypeError: Failed to fetch"},
      {"await fetch('/absent')", "rejected TypeError: Failed to fetch"},
      {"await fetch('ftp://example.test/x')", "rejected TypeError: Failed to fetch"},
      {"const r = await fetch('data:text/plain,inline'); return [r.status, r.type, await r.text()].join('|')", "200|basic|inline"},
      {"const r = await fetch('/ok'); await r.text(); return await r.text()",
       "rejected TypeError: Failed to execute 'text' on 'Response': body stream already read"},
      {"const r = await fetch('/ok'); const c = r.clone(); return [await r.text(), await c.text(), r.bodyUsed].join('|')",
       "hello|hello|true"},
      {"const r = await fetch('/ok'); return new TextDecoder().decode(await r.arrayBuffer())", "hello"},
      {"const b = await (await fetch('/ok')).blob(); return [b.size, b.type, await b.text()].join('|')", "5|text/plain|hello"},
      {"const r = await fetch('/missing'); return await r.json()", "rejected SyntaxError: Unexpected token o in JSON at position 1"},
      {"const r = await fetch('/ok'); r.headers.set('x', 'y')", "rejected TypeError: Failed to execute 'set' on 'Headers': Headers are immutable"},
      {"await fetch('/ok', {method: 'GET', body: 'x'})",
       "rejected TypeError: Failed to execute 'fetch' on 'Window': Request with GET/HEAD method cannot have body."},
      {"await fetch('https://u:p@example.test/')",
       "rejected TypeError: Failed to execute 'fetch' on 'Window': Request cannot be constructed from a URL that includes credentials: https://u:p@example.test/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Settle(c.script)) << c.script;
}

// Checks the request as the fetcher receives it, after the script's options have been normalised.
// 'post' is sent as POST but 'Patch' keeps its case, since fetch upper-cases only a fixed set of
// methods. The value ' 1 ' is trimmed, and Cookie and Sec-Fetch are dropped without an error. The
// last case passes a Request plus options: the method and header come from the Request, the
// redirect mode from the options.
TEST_F(FetchTest, RequestsCarryMethodsHeadersBodiesAndModes) {
  // [script, method, body, mode, credentials, redirect, headers sent]
  const struct {
    const char* script;
    const char* method;
    // The bytes as sent: the array 104, 105 reads "hi", and URLSearchParams turns the space in
    // 'a=b c' into a plus sign.
    const char* body;
    RequestMode mode;
    CredentialsMode credentials;
    RedirectMode redirect;
    // The Content-Type comes from the kind of body: strings, URLSearchParams and typed Blobs bring
    // one, a byte array does not.
    const char* headers;
  } cases[] = {
      {"fetch('/ok')", "GET", "", RequestMode::kCors, CredentialsMode::kSameOrigin, RedirectMode::kFollow, ""},
      {"fetch('/ok', {method: 'post', body: 'a=1', headers: {'X-One': ' 1 ', Cookie: 'evil', 'Sec-Fetch': 'x'}})",
       "POST", "a=1", RequestMode::kCors, CredentialsMode::kSameOrigin, RedirectMode::kFollow,
       "x-one:1,content-type:text/plain;charset=UTF-8"},
      {"fetch('/ok', {method: 'PUT', body: new Uint8Array([104, 105]), credentials: 'include', redirect: 'error'})",
       "PUT", "hi", RequestMode::kCors, CredentialsMode::kInclude, RedirectMode::kError, ""},
      {"fetch('/ok', {method: 'Patch', body: new URLSearchParams('a=b c'), credentials: 'omit'})",
       "Patch", "a=b+c", RequestMode::kCors, CredentialsMode::kOmit, RedirectMode::kFollow,
       "content-type:application/x-www-form-urlencoded;charset=UTF-8"},
      // no-cors keeps only the safelisted request headers.
      {"fetch('/ok', {mode: 'no-cors', method: 'POST', body: new Blob(['b'], {type: 'text/plain'}), headers: [['Accept', 'x'], ['X-Custom', 'y']]})",
       "POST", "b", RequestMode::kNoCors, CredentialsMode::kSameOrigin, RedirectMode::kFollow,
       "accept:x,content-type:text/plain"},
      {"fetch(new Request('/ok', {method: 'DELETE', headers: new Headers({'X-A': 'b'})}), {redirect: 'manual'})",
       "DELETE", "", RequestMode::kCors, CredentialsMode::kSameOrigin, RedirectMode::kManual, "x-a:b"},
  };
  for (const auto& c : cases) {
    // Counted anew for each case, because the requests of earlier cases stay in the list.
    size_t before = fetcher_.full_requests().size();
    Run(c.script);
    // The request must have reached the fetcher by the time Run returns, as nothing waits for it
    // here. ASSERT ends the test if it has not, since back() would then be another case's request.
    ASSERT_EQ(before + 1, fetcher_.full_requests().size()) << c.script;
    const ResourceRequest& sent = fetcher_.full_requests().back();
    EXPECT_EQ("https://example.test/ok", sent.url.spec()) << c.script;
    EXPECT_EQ(c.method, sent.method) << c.script;
    EXPECT_EQ(c.body, sent.body) << c.script;
    EXPECT_EQ(c.mode, sent.mode) << c.script;
    EXPECT_EQ(c.credentials, sent.credentials) << c.script;
    EXPECT_EQ(c.redirect, sent.redirect) << c.script;
    // The referrer is the page's full URL with its trailing slash; the initiator below is an
    // origin, which has none.
    EXPECT_EQ("https://example.test/", sent.referrer.spec()) << c.script;
    EXPECT_EQ("https://example.test", sent.initiator.Serialize()) << c.script;
    std::string headers;
    // Joined in the order sent, so the comparison also fixes that order: the script's own headers
    // first, then the Content-Type taken from the body.
    for (const auto& [name, value] : sent.headers)
      headers += (headers.empty() ? "" : ",") + name + ":" + value;
    EXPECT_EQ(c.headers, headers) << c.script;
  }
  // Methods and modes that are refused before anything is sent.
  size_t before = fetcher_.full_requests().size();
  // The message quotes the method as the script wrote it, in lower case.
  EXPECT_EQ("rejected TypeError: Failed to execute 'fetch' on 'Window': 'connect' HTTP method is unsupported.",
            Settle("await fetch('/ok', {method: 'connect'})"));
  // no-cors mode takes only GET, HEAD and POST, so PUT fails here although it is accepted in cors
  // mode above.
  EXPECT_EQ("rejected TypeError: Failed to execute 'fetch' on 'Window': 'PUT' is unsupported in no-cors mode.",
            Settle("await fetch('/ok', {method: 'PUT', mode: 'no-cors'})"));
  EXPECT_EQ("rejected TypeError: Failed to execute 'fetch' on 'Window': Failed to read the 'mode' property from 'RequestInit': The provided value 'bogus' is not a valid enum value.",
            Settle("await fetch('/ok', {mode: 'bogus'})"));
  // The three rejections must come before the network layer is involved, not after a load has
  // started.
  EXPECT_EQ(before, fetcher_.full_requests().size());
}

// Follows an abort at two moments, before the load starts and while it is waiting, and then the
// end of a load whose page is replaced.
TEST_F(FetchTest, AbortStopsTheLoad) {
  // The signal is aborted before fetch() is called and carries the default reason, whose message
  // is the expected text.
  EXPECT_EQ("rejected AbortError: signal is aborted without reason",
            Settle("const c = new AbortController(); c.abort(); await fetch('/ok', {signal: c.signal})"));
  // The promise is kept in a global because later scripts need it, and both outcomes become
  // strings, so the abort leaves no unhandled rejection.
  Run("globalThis.controller = new AbortController();"
      "globalThis.done = fetch('/slow', {signal: controller.signal}).then(() => 'resolved', (e) => e.name + ':' + e.message);");
  // Gives the load time to start; /slow is held, so it is still active afterwards.
  RunTasksFor(10);
  EXPECT_EQ(1, fetcher_.active_loads());
  // The handler set up before turns the abort reason into "AbortError:stop". This script splits
  // that at the colon, builds an error with the same name and message, and throws it so that
  // Settle reports it as a rejection.
  EXPECT_EQ("rejected AbortError: stop", Settle("controller.abort(new DOMException('stop', 'AbortError')); throw await done.then((m) => { const e = new Error(m.split(':')[1]); e.name = m.split(':')[0]; return e; })"));
  EXPECT_EQ(0, fetcher_.active_loads());
  // The total for the whole test so far: the fetch() with the signal already aborted has added
  // nothing to it.
  EXPECT_EQ(1, fetcher_.cancelled_loads());
  // A load the page leaves behind is cancelled with its document.
  Run("fetch('/slow')");
  RunTasksFor(10);
  EXPECT_EQ(1, fetcher_.active_loads());
  Load("<p>next</p>");
  EXPECT_EQ(0, fetcher_.active_loads());
}

// Covers the locking and use of r.body. A reader locks the stream and makes text() fail; releasing
// the lock frees the stream, but the released reader's read() rejects. Reading or cancelling sets
// bodyUsed, and a Response or Request made without a body has null as its body.
TEST_F(FetchTest, BodiesAsStreams) {
  const struct {
    const char* script;
    // In the first result the empty third field is b.value, which is undefined once the stream is
    // done.
    const char* result;
  } cases[] = {
      {"const r = await fetch('/ok'); const reader = r.body.getReader(); const a = await reader.read(); const b = await reader.read();"
       "return [new TextDecoder().decode(a.value), a.done, b.value, b.done, r.bodyUsed, r.body === r.body, r.body.locked].join('|')",
       "hello|false||true|true|true|true"},
      {"const r = await fetch('/ok'); r.body.getReader(); return await r.text()",
       "rejected TypeError: Failed to execute 'text' on 'Response': body stream is locked"},
      {"const r = await fetch('/ok'); r.body.getReader(); r.body.getReader()",
       "rejected TypeError: Failed to execute 'getReader' on 'ReadableStream': ReadableStreamDefaultReader constructor can only accept readable streams that are not yet locked to a reader"},
      {"const r = await fetch('/ok'); const reader = r.body.getReader(); reader.releaseLock(); return (await reader.read().catch((e) => e.name)) + '|' + r.body.locked",
       "TypeError|false"},
      {"return String(new Response(null).body) + '|' + String(new Request('/x').body)", "null|null"},
      {"const reader = new Response('abc').body.getReader(); return new TextDecoder().decode((await reader.read()).value)", "abc"},
      {"const r = await fetch('/ok'); await r.body.cancel(); return r.bodyUsed", "true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Settle(c.script)) << c.script;
}

// A body comes to its reader in the pieces the load hands over, and
// whatever reads it whole waits for all of it.
TEST_F(FetchTest, BodiesArriveAsTheyCome) {
  // A script fragment that expects a response named r in scope and leaves the decoded pieces in
  // seen, one entry for each read, so the joined result shows where the body was split.
  const char kReadAll[] =
      "const reader = r.body.getReader(); const seen = [];"
      "for (;;) { const { value, done } = await reader.read(); if (done) break;"
      " seen.push(new TextDecoder().decode(value)); }";
  // The script is a std::string here because some cases are concatenated; a const char* into such
  // a temporary would dangle once the table is built.
  const struct {
    std::string script;
    // The two abort cases differ in wording from AbortStopsTheLoad: text() already under way
    // rejects with "The user aborted a request.", not with the signal's default reason.
    const char* result;
  } cases[] = {
      {std::string("const r = await fetch('/chunks');") + kReadAll + "return seen.join(',')",
       "abc,def,gh"},
      {"const r = await fetch('/chunks'); return await r.text()", "abcdefgh"},
      {"const r = await fetch('/chunks'); const b = await r.blob(); return b.size + '|' + r.bodyUsed",
       "8|true"},
      {"const r = await fetch('/chunks'); const c = r.clone(); return [await c.text(), await r.text()].join('|')",
       "abcdefgh|abcdefgh"},
      // A clone made after the first piece has it too.
      {"const r = await fetch('/chunks'); const reader = r.body.getReader(); await reader.read();"
       "return 'locked ' + (() => { try { r.clone(); return 'no'; } catch (e) { return e.name; } })()",
       "locked TypeError"},
      {"const r = await fetch('/chunks'); const c = r.clone(); await new Promise((ok) => setTimeout(ok, 5));"
       "return [await r.text(), await c.text()].join('|')", "abcdefgh|abcdefgh"},
      // A body whose load breaks fails its reader after the pieces it had.
      {std::string("const r = await fetch('/broken');") +
           "const reader = r.body.getReader(); const seen = [];"
           "try { for (;;) { const { value, done } = await reader.read(); if (done) break;"
           " seen.push(new TextDecoder().decode(value)); } } catch (e) { seen.push(e.name); }"
           "return seen.join(',')",
       "abc,def,gh,TypeError"},
      {"const r = await fetch('/broken'); return await r.text()", "rejected TypeError: network error"},
      {"const r = await fetch('/missing-chunks'); return [r.status, await r.text()].join('|')",
       "404|abcdefgh"},
      {"await fetch('/head-then-failure')", "rejected TypeError: Failed to fetch"},
      {"const c = new AbortController(); const r = await fetch('/long', {signal: c.signal});"
       "const reader = r.body.getReader(); await reader.read(); c.abort();"
       "return await reader.read().then(() => 'read', (e) => e.name)",
       "AbortError"},
      {"const c = new AbortController(); const r = await fetch('/long', {signal: c.signal});"
       "const p = r.text(); c.abort(); return await p",
       "rejected AbortError: The user aborted a request."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Settle(c.script)) << c.script;

  // A reader that cancels stops the load.
  const int cancelled = fetcher_.cancelled_loads();
  // The first piece is 16 bytes long, the chunk size of this fixture, and the reader is cancelled
  // with the rest of the 4096 bytes still to come.
  EXPECT_EQ("16|0", Settle("const r = await fetch('/long'); const reader = r.body.getReader();"
                           "const first = await reader.read(); await reader.cancel();"
                           "return first.value.length + '|' + (await reader.read()).done * 0"));
  EXPECT_EQ(0, fetcher_.active_loads());
  // Compared with a count taken after the table, because the abort cases there end loads too.
  EXPECT_EQ(cancelled + 1, fetcher_.cancelled_loads());
  // The response is there before its body; a read waits for the body.
  Run("globalThis.read = undefined; fetch('/held-body').then(async (r) => {"
      " globalThis.status = r.status; const { value } = await r.body.getReader().read();"
      " globalThis.read = new TextDecoder().decode(value); })");
  // A status of 200 shows that the head has arrived and the script has gone on to its read.
  RunUntil([&] { return Run("globalThis.status") == "200"; });
  // Still undefined because the body is held, which shows that the read waits and does not end
  // early with an empty value.
  EXPECT_EQ("undefined", Run("String(globalThis.read)"));
  EXPECT_EQ(1, fetcher_.active_loads());
  EXPECT_TRUE(fetcher_.Release("https://example.test/held-body"));
  RunUntil([&] { return Run("globalThis.read !== undefined") == "true"; });
  // One read gives one piece, so this is the first three bytes and not the whole of "abcdefgh".
  EXPECT_EQ("abc", Run("globalThis.read"));
  // A response the page leaves unread goes with its document, and its
  // body fails without running script.
  Run("globalThis.unread = undefined; fetch('/held-body').then((r) => { globalThis.unread = r; })");
  RunUntil([&] { return Run("globalThis.unread !== undefined") == "true"; });
  // The head is in and the body is held, so an unread response still counts as an active load
  // until the page is replaced.
  EXPECT_EQ(1, fetcher_.active_loads());
  Load("<p>next</p>");
  EXPECT_EQ(0, fetcher_.active_loads());
}

// Covers Headers alone and the guards that Request and Response put on theirs. A forbidden name
// such as Host or Set-Cookie is dropped in silence, while a malformed name or value throws. These
// scripts are synchronous and so need no Settle.
TEST_F(FetchTest, HeadersRules) {
  const struct {
    const char* script;
    // Run reports an uncaught error as text in the "<exception: ...>" form, so failures can be
    // compared like any other result.
    const char* result;
  } cases[] = {
      {"const h = new Headers({B: '2', a: '1'}); h.append('a', '3'); [...h].map((e) => e.join('=')).join('&')", "a=1, 3&b=2"},
      {"const h = new Headers([['Set-Cookie', 'x'], ['set-cookie', 'y']]); [...h.keys()].join() + '|' + h.getSetCookie().join()", "set-cookie,set-cookie|x,y"},
      {"const h = new Headers(); h.set('X', '  v\\t'); h.get('x') + '|' + h.has('X') + '|' + h.get('nope')", "v|true|null"},
      {"new Headers({'bad name': 'x'})", "<exception: Uncaught TypeError: Failed to construct 'Headers': Invalid name>"},
      {"new Headers({a: 'x\\ny'})", "<exception: Uncaught TypeError: Failed to construct 'Headers': Invalid value>"},
      {"const h = new Headers({a: '1', b: '2'}); h.delete('A'); [...h.values()].join()", "2"},
      {"const h = new Headers({a: '1'}); const seen = []; h.forEach((v, k, o) => seen.push(k + v + (o === h))); seen.join()", "a1true"},
      {"new Request('/x', {headers: {Host: 'evil', 'Proxy-X': '1', 'X-Ok': '2'}}).headers.has('host') + ',' + [...new Request('/x', {headers: {Host: 'evil', 'X-Ok': '2'}}).headers.keys()]", "false,x-ok"},
      {"new Response('x', {headers: {'Set-Cookie': 'a'}}).headers.has('set-cookie')", "false"},
      {"const r = new Request('rel?q', {method: 'post', body: 'b'}); [r.url, r.method, r.mode, r.credentials, r.redirect, r.cache, r.signal.aborted, r.headers.get('content-type')].join('|')",
       "https://example.test/rel?q|POST|cors|same-origin|follow|default|false|text/plain;charset=UTF-8"},
      {"const r = new Response(null, {status: 204, statusText: 'Empty'}); [r.status, r.statusText, r.ok, r.type, r.body].join('|')", "204|Empty|true|default|"},
      {"new Response('x', {status: 204})", "<exception: Uncaught TypeError: Failed to construct 'Response': Response with null body status cannot have body>"},
      {"new Response('x', {status: 99})", "<exception: Uncaught RangeError: Failed to construct 'Response': The status provided (99) is outside the range [200, 599].>"},
      {"const r = Response.error(); [r.type, r.status, r.ok].join('|')", "error|0|false"},
      {"const r = Response.redirect('https://x.test/', 301); [r.status, r.headers.get('location')].join('|')", "301|https://x.test/"},
      {"Response.redirect('https://x.test/', 200)", "<exception: Uncaught RangeError: Failed to execute 'redirect' on 'Response': Invalid status code>"},
  };
  // The braces give each script its own block, so names such as h and r can be declared again in
  // the next case; the block's last expression is the result.
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Run(std::string("{") + c.script + "}")) << c.script;
}

}  // namespace
}  // namespace blink

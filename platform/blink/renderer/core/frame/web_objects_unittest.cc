// The window's objects libraries probe first (performance, crypto, idle
// callbacks, abort signals, screen) and the layout observers, through the
// bindings.

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout_observers/layout_observers.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Loads small pages into a test frame, runs scripts on them through the bindings and compares the
// resulting text with what is expected, thrown exceptions included. Tables of script and result
// pairs go through one of two loops: one for values that are ready at once, one for promises that
// must settle first. Rows of a table share one page, so marks, closed channels or scroll offsets
// left by one script are seen by the next. Layout observers report when a test runs a frame by
// hand, while timers, messages and promises are waited for by polling a script condition.
struct Case {
  const char* script;
  const char* result;
};

// Fixture for the tests that write their own page. Scripts leave their findings on window (log,
// seen, out, done), since a callback's results have to be read by a later Run.
class WebObjectsTest : public PageTest {
 protected:
  // Replaces the document, so anything a test put on the old window is gone and has to be set up
  // again. The size is in CSS pixels and is what scripts see as the viewport; no layout is run
  // here.
  void LoadPage(const std::string& body, int width = 800, int height = 600) {
    // The doctype selects standards mode and the zero margin puts the body's content at 0,0. Tests
    // count on that for exact positions: a box after a 1000px spacer has its top at 1000, not
    // 1008.
    Load("<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
         "<body>" + body + "</body></html>");
    frame().View()->SetViewportSize(width, height);
  }
  // The frame's steps as the widget runs them: layout, then observers.
  void Frame() {
    // The order matters: scroll events go out first, layout then takes in what scripts have
    // changed, and the observers measure that fresh layout. Their callbacks may change styles
    // themselves, so a second layout leaves the tree up to date for whatever the test reads next.
    frame().View()->DispatchFrameEvents();
    frame().View()->UpdateLayout();
    UpdateLayoutObservers(frame(), 0);
    frame().View()->UpdateLayout();
  }
  // N is deduced from the table, so rows can be added without keeping a count anywhere.
  template <size_t N>
  void RunCases(const Case (&cases)[N]) {
    // The braces make each script a block, so several rows can declare `const a` or `const x` on
    // the same page without a redeclaration error. A block's value is that of its last expression
    // statement: `{const m = 1; m + 1}` gives 2. Changes to the page itself outlive the block. A
    // mismatch is reported with its script and the loop goes on.
    for (const auto& c : cases)
      EXPECT_EQ(c.result, Run(std::string("{") + c.script + "}")) << c.script;
  }
  // Each script gives a promise: what it settles to, as text, or
  // "error:" with the error's name and message.
  template <size_t N>
  void RunPromiseCases(const Case (&cases)[N]) {
    // Runs the rows one after another, each settled before the next starts, so `done` belongs to a
    // single row at a time.
    for (const auto& c : cases) {
      // Resetting `done` keeps the wait below from ending on the previous row's answer. The script
      // is put in parentheses, so it has to be a single expression without a closing semicolon.
      // String(v) turns even a promise fulfilled with undefined into the text 'undefined', which
      // still ends the wait.
      Run(std::string("window.done = undefined; (") + c.script +
          ").then((v) => { done = String(v); }, (e) => { done = 'error:' + "
          "e.name + ':' + e.message; })");
      // A promise that never settles ends this loop, since `done` would then say nothing about the
      // row. The assertion returns from this helper, not from the test that called it.
      ASSERT_TRUE(Settles("done !== undefined")) << c.script;
      // Rejections are compared here too, as text: a row that expects a failure spells it 'error:'
      // + name + ':' + message, so an unexpected fulfilment shows up as a plain mismatch.
      EXPECT_EQ(c.result, Run("done")) << c.script;
    }
  }
  // Evaluates the condition again and again until it gives the text "true" or the limit of 3000 is
  // reached. The condition has to be a real boolean: a truthy value such as 2 gives "2" and counts
  // as not yet. It may run many times, so it should change nothing.
  bool Settles(const std::string& condition) {
    return RunUntil([&] { return Run(condition) == "true"; }, 3000);
  }
};

// Covers the performance timeline from adding entries to clearing them, then the errors for bad
// names, times and options.
TEST_F(WebObjectsTest, PerformanceMarksAndMeasures) {
  LoadPage("");
  // The order of the rows counts. m1 at 5 and m2 at 15 are made first, so the measure between them
  // starts at 5 and lasts 10; with only an end of 20 and a duration of 4 the start is worked out
  // as 20 - 4 = 16. A null detail joins as nothing, which is why 'measure|5|10|' ends in a bar.
  // After the clearing rows m2 remains beside the navigation entry, which is listed first. A mark
  // built with `new` does not enter the timeline.
  const Case cases[] = {
      {"const a = performance.now(); const b = performance.now(); "
       "a >= 0 && b >= a && a < 60000",
       "true"},
      {"Math.abs(performance.timeOrigin + performance.now() - Date.now()) < 50",
       "true"},
      {"const m = performance.mark('m1', {startTime: 5, detail: {k: [1, 2]}});"
       "[m instanceof PerformanceMark, m.entryType, m.startTime, m.duration, "
       "JSON.stringify(m.detail)].join('|')",
       "true|mark|5|0|{\"k\":[1,2]}"},
      {"performance.mark('m2', {startTime: 15}); "
       "const x = performance.measure('a-b', 'm1', 'm2'); "
       "[x.entryType, x.startTime, x.duration, x.detail].join('|')",
       "measure|5|10|"},
      {"const x = performance.measure('o', {start: 'm1', duration: 7, "
       "detail: 'd'}); [x.startTime, x.duration, x.detail].join('|')",
       "5|7|d"},
      {"const x = performance.measure('e', {end: 20, duration: 4}); "
       "[x.startTime, x.duration].join('|')",
       "16|4"},
      {"performance.getEntriesByType('mark').map((e) => e.name).join()",
       "m1,m2"},
      {"performance.getEntriesByName('a-b').length + ',' + "
       "performance.getEntriesByName('a-b', 'mark').length",
       "1,0"},
      {"JSON.stringify(performance.getEntriesByName('m2')[0])",
       "{\"name\":\"m2\",\"entryType\":\"mark\",\"startTime\":15,\"duration\":0,"
       "\"detail\":null}"},
      {"performance.clearMarks('m1'); "
       "performance.getEntriesByType('mark').map((e) => e.name).join()",
       "m2"},
      {"performance.clearMeasures(); performance.getEntriesByType('measure').length",
       "0"},
      {"performance.getEntriesByType('navigation').length + ',' + "
       "performance.getEntries()[0].entryType",
       "1,navigation"},
      {"new PerformanceMark('free', {startTime: 3}).startTime + ',' + "
       "performance.getEntriesByName('free').length",
       "3,0"},
      {"PerformanceObserver.supportedEntryTypes.join() + ',' + "
       "Object.isFrozen(PerformanceObserver.supportedEntryTypes)",
       "mark,measure,navigation,resource,true"},
      {"typeof performance.toJSON().timeOrigin", "number"},
      {"performance.measure('x', 'nope')",
       "<exception: Uncaught SyntaxError: Failed to execute 'measure' on "
       "'Performance': The mark 'nope' does not exist.>"},
      {"performance.mark('navigationStart')",
       "<exception: Uncaught SyntaxError: Failed to execute 'mark' on "
       "'Performance': 'navigationStart' is part of the PerformanceTiming "
       "interface, and cannot be used as a mark name.>"},
      {"performance.mark('neg', {startTime: -1})",
       "<exception: Uncaught TypeError: Failed to execute 'mark' on "
       "'Performance': 'neg' cannot have a negative start time.>"},
      {"performance.measure('y', {duration: 3})",
       "<exception: Uncaught TypeError: Failed to execute 'measure' on "
       "'Performance': If a non-empty PerformanceMeasureOptions object was "
       "passed, at least one of its 'start' or 'end' properties must be "
       "present.>"},
      {"performance.mark('w', {detail: () => 1})",
       "<exception: Uncaught DataCloneError: Failed to execute 'mark' on "
       "'Performance': () => 1 could not be cloned.>"},
  };
  RunCases(cases);
}

// Checks both ways of observing, by a single type and by a list of types, and that entries arrive
// later in batches rather than one call per entry.
TEST_F(WebObjectsTest, PerformanceObserversHearOfNewEntries) {
  LoadPage("");
  // 'before' is marked ahead of the first observer and reaches it only through `buffered`. The
  // unknown type 'bogus' is passed over because 'measure' beside it is valid. The three failing
  // calls are, in order, switching an observer from entryTypes to type, giving neither, and giving
  // both.
  Run(R"JS(
    window.seen = [];
    performance.mark('before');
    new PerformanceObserver((list, observer) => {
      seen.push('typed:' + list.getEntries().map((e) => e.name).join());
    }).observe({type: 'mark', buffered: true});
    const o = new PerformanceObserver((list) => {
      seen.push('types:' + list.getEntriesByType('measure').map((e) => e.name).join());
    });
    o.observe({entryTypes: ['measure', 'bogus']});
    performance.mark('after');
    performance.measure('span', 'before', 'after');
    window.errors = [];
    try { o.observe({type: 'mark'}); } catch (e) { errors.push(e.name); }
    try { o.observe({}); } catch (e) { errors.push(e.name); }
    try { o.observe({type: 'mark', entryTypes: ['mark']}); } catch (e) { errors.push(e.name); }
  )JS");
  // Argument errors are thrown straight from observe(), so they can be read without waiting, and
  // they leave the measure observation of `o` in force.
  EXPECT_EQ("InvalidModificationError,TypeError,TypeError", Run("errors.join()"));
  // Nothing is delivered synchronously.
  EXPECT_EQ("", Run("seen.join('|')"));
  // Two callbacks are due, one for each observer. The two marks come in one batch, so the first
  // observer adds a single line to `seen`.
  ASSERT_TRUE(Settles("seen.length === 2"));
  EXPECT_EQ("typed:before,after|types:span", Run("seen.join('|')"));
  // takeRecords empties the buffer; disconnect stops delivery.
  Run(R"JS(
    window.late = [];
    const o2 = new PerformanceObserver(() => late.push('called'));
    o2.observe({type: 'mark'});
    performance.mark('t1');
    late.push(o2.takeRecords().length);
    performance.mark('t2');
    o2.disconnect();
  )JS");
  // Nothing can be polled for when the point is that a callback does not come, so tasks are run
  // for a while to give a wrong one time to arrive.
  RunTasksFor(30);
  // The one item is the length takeRecords() gave: t1 alone. The observer asked for no buffered
  // entries, so the earlier marks are not counted, and t2 was discarded by disconnect() before it
  // could be delivered.
  EXPECT_EQ("1", Run("late.join()"));
}

using NavigationTimingTest = LoaderTest;

// Uses the loader's fixture because the milestones need a real load: parsing, DOMContentLoaded and
// then the load event.
TEST_F(NavigationTimingTest, MilestonesFollowTheLoad) {
  // The inline script runs while the parser is still at work, so domInteractive has not been
  // reached and reads as 0. That is the first field of the result below.
  Open(Page("<p>x</p><script>window.early = performance.getEntriesByType("
            "'navigation')[0].domInteractive</script>"));
  // Every milestone has to be in place before it is compared, loadEventEnd last of all, so the
  // checks wait for the load to finish. A failure prints the page's console.
  ASSERT_TRUE(RunUntilLoaded()) << Console();
  // Neighbouring milestones are compared with <= because two may fall on the same clock reading.
  // The first must be above 0, which by the chain rules out unset zeros further on.
  EXPECT_EQ("0|true|navigate|https://example.test/", Run(R"JS(
    const n = performance.getEntriesByType('navigation')[0];
    [early, n.domInteractive > 0 &&
     n.domInteractive <= n.domContentLoadedEventStart &&
     n.domContentLoadedEventStart <= n.domContentLoadedEventEnd &&
     n.domContentLoadedEventEnd <= n.domComplete &&
     n.domComplete <= n.loadEventStart && n.loadEventStart <= n.loadEventEnd,
     n.type, n.name].join('|')
  )JS"));
  // Milestones name times in measure().
  EXPECT_EQ("true", Run("performance.measure('m', 'domInteractive', "
                        "'loadEventEnd').duration >= 0"));
}

// The stamp is held between two performance.now() readings with a slack of 1 on either side, so a
// difference in rounding passes. A stamp counted from the epoch, like Date.now(), would be far
// above the upper bound.
TEST_F(WebObjectsTest, EventTimeStampsShareTheTimeOrigin) {
  LoadPage("");
  EXPECT_EQ("true", Run(R"JS(
    const before = performance.now();
    const e = new Event('x');
    const after = performance.now();
    e.timeStamp >= before - 1 && e.timeStamp <= after + 1
  )JS"));
}

// Random output has no fixed answer, so the rows check what must hold for any output: identity,
// length, range written, format and limits.
TEST_F(WebObjectsTest, CryptoRandomness) {
  LoadPage("");
  // The limit is tested from both sides: 16384 elements of 4 bytes are exactly 65536 bytes and
  // pass, 65537 bytes throw. 64 random bytes that all come out 0 have a chance of 1 in 2^512, so
  // `some` is a dependable check. subarray(4) views the last 4 of 8 bytes, and the first 4 have to
  // stay 0. The UUID pattern fixes the version digit 4 and a variant digit of 8, 9, a or b.
  const Case cases[] = {
      {"const a = new Uint8Array(64); const r = crypto.getRandomValues(a); "
       "(r === a) + ',' + a.some((b) => b !== 0)",
       "true,true"},
      {"const a = new Uint32Array(16384); crypto.getRandomValues(a).length",
       "16384"},
      {"crypto.getRandomValues(new BigInt64Array(2)).length", "2"},
      {"crypto.getRandomValues(new Uint8Array(0)).length", "0"},
      {"const b = new Uint8Array(8); crypto.getRandomValues(b.subarray(4)); "
       "b.slice(0, 4).every((x) => x === 0)",
       "true"},
      {"crypto.getRandomValues(new Uint8Array(65537))",
       "<exception: Uncaught QuotaExceededError: Failed to execute "
       "'getRandomValues' on 'Crypto': The ArrayBufferView's byte length "
       "(65537) exceeds the number of bytes of entropy available via this API "
       "(65536).>"},
      {"crypto.getRandomValues(new Float32Array(4))",
       "<exception: Uncaught TypeMismatchError: Failed to execute "
       "'getRandomValues' on 'Crypto': The provided ArrayBufferView is of type "
       "'Float32Array', which is not an integer array type.>"},
      {"crypto.getRandomValues(new DataView(new ArrayBuffer(4)))",
       "<exception: Uncaught TypeMismatchError: Failed to execute "
       "'getRandomValues' on 'Crypto': The provided ArrayBufferView is of type "
       "'DataView', which is not an integer array type.>"},
      {"crypto.getRandomValues([1, 2])",
       "<exception: Uncaught TypeError: Failed to execute 'getRandomValues' on "
       "'Crypto': parameter 1 is not of type 'ArrayBufferView'.>"},
      {"const ids = new Set(); for (let i = 0; i < 50; i++) "
       "ids.add(crypto.randomUUID()); ids.size + ',' + [...ids].every((u) => "
       "/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/"
       ".test(u))",
       "50,true"},
      {"crypto === crypto && crypto.subtle === crypto.subtle", "true"},
  };
  RunCases(cases);
}

// Digest names are matched without regard to case, hence the lower-case 'sha-256' among them. A
// bad algorithm or a string in place of a buffer rejects the promise instead of throwing, so those
// calls are read through catch().
TEST_F(WebObjectsTest, DigestsMatchKnownAnswers) {
  LoadPage("");
  // FIPS 180 examples ("abc") and the empty message.
  Run(R"JS(
    window.out = {};
    const hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');
    const abc = new TextEncoder().encode('abc');
    for (const name of ['SHA-1', 'sha-256', 'SHA-384', 'SHA-512'])
      crypto.subtle.digest(name, abc).then((d) => { out[name] = hex(d); });
    crypto.subtle.digest({name: 'SHA-256'}, new ArrayBuffer(0)).then((d) => { out.empty = hex(d); });
    crypto.subtle.digest('MD5', abc).catch((e) => { out.md5 = e.name + ': ' + e.message; });
    crypto.subtle.digest('SHA-256', 'abc').catch((e) => { out.str = e.name; });
  )JS");
  // Seven keys are due: four digests of 'abc', the empty message and the two failures. Were one of
  // the failing calls to succeed, its key would never be set and the wait would run out here.
  ASSERT_TRUE(Settles("Object.keys(out).length === 7"));
  // The keys are the names as the script passed them, so the lower-case one is looked up as
  // 'sha-256'.
  const Case cases[] = {
      {"out['SHA-1']", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"out['sha-256']",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"out['SHA-384']",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
       "8086072ba1e7cc2358baeca134c825a7"},
      {"out['SHA-512']",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"out.empty",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"out.md5", "NotSupportedError: Algorithm: Unrecognized name"},
      {"out.str", "TypeError"},
  };
  RunCases(cases);
}

// Helpers of the crypto.subtle cases.
constexpr char kSubtlePrelude[] = R"JS(
  window.hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');
  window.bytes = (h) => new Uint8Array(h.match(/../g).map((x) => parseInt(x, 16)));
  window.text = (t) => new TextEncoder().encode(t);
  window.raw = (h, alg, usages, extractable = false) =>
      crypto.subtle.importKey('raw', bytes(h), alg, extractable, usages);
)JS";

// Compares results with published vectors, so an error shared by encrypt and decrypt, which a
// round trip would hide, is caught here.
TEST_F(WebObjectsTest, SubtleCryptoKnownAnswers) {
  LoadPage("");
  // The helpers live on window, so they go in after the page is loaded and before any row uses
  // them. `raw` takes its key as hex, which is why text keys are passed as hex(text(...)).
  Run(kSubtlePrelude);
  // Lengths follow from the inputs. The key of 131 bytes exceeds SHA-256's 64-byte block and takes
  // HMAC's path of hashing the key first. A deriveBits of 160 gives 20 bytes, or 40 hex digits,
  // and 336 gives 42 bytes. AES-GCM appends its 16-byte tag, so 16 bytes become 32. AES-CBC pads a
  // full block to two, and only the first is compared with the vector. AES-CTR keeps the length at
  // 16.
  const Case cases[] = {
      // HMAC: RFC 2202 and RFC 4231.
      {"raw(hex(text('Jefe')), {name: 'HMAC', hash: 'SHA-256'}, ['sign'])"
       ".then((k) => crypto.subtle.sign('HMAC', k, text('what do ya want for nothing?'))).then(hex)",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"raw(hex(text('Jefe')), {name: 'HMAC', hash: {name: 'SHA-1'}}, ['sign'])"
       ".then((k) => crypto.subtle.sign({name: 'hmac'}, k, text('what do ya want for nothing?'))).then(hex)",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"raw(hex(text('Jefe')), {name: 'HMAC', hash: 'SHA-512'}, ['sign'])"
       ".then((k) => crypto.subtle.sign('HMAC', k, text('what do ya want for nothing?'))).then(hex)",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {"raw('aa'.repeat(131), {name: 'HMAC', hash: 'SHA-256'}, ['sign'])"
       ".then((k) => crypto.subtle.sign('HMAC', k, text('Test Using Larger Than Block-Size Key - Hash Key First'))).then(hex)",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"raw(hex(text('Jefe')), {name: 'HMAC', hash: 'SHA-256'}, ['verify']).then((k) => Promise.all(["
       "crypto.subtle.verify('HMAC', k, bytes('5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843'), text('what do ya want for nothing?')),"
       "crypto.subtle.verify('HMAC', k, bytes('5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3844'), text('what do ya want for nothing?')),"
       "crypto.subtle.verify('HMAC', k, new Uint8Array(3), text('x'))])).then(String)",
       "true,false,false"},
      // PBKDF2: RFC 6070 and the SHA-256 vector of RFC 7914.
      {"crypto.subtle.importKey('raw', text('password'), 'PBKDF2', false, ['deriveBits'])"
       ".then((k) => Promise.all([1, 2, 4096].map((c) => crypto.subtle.deriveBits("
       "{name: 'PBKDF2', hash: 'SHA-1', salt: text('salt'), iterations: c}, k, 160)))).then((r) => r.map(hex).join())",
       "0c60c80f961f0e71f3a9b524af6012062fe037a6,ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957,"
       "4b007901b765489abead49d926f721d065a429c1"},
      {"crypto.subtle.importKey('raw', text('passwd'), 'PBKDF2', false, ['deriveBits'])"
       ".then((k) => crypto.subtle.deriveBits({name: 'PBKDF2', hash: 'SHA-256', salt: text('salt'), iterations: 1}, k, 512)).then(hex)",
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      // HKDF: RFC 5869, case 1.
      {"raw('0b'.repeat(22), 'HKDF', ['deriveBits']).then((k) => crypto.subtle.deriveBits("
       "{name: 'HKDF', hash: 'SHA-256', salt: bytes('000102030405060708090a0b0c'), info: bytes('f0f1f2f3f4f5f6f7f8f9')}, k, 336)).then(hex)",
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      // AES: the GCM paper's case 2, and SP 800-38A's CBC and CTR blocks.
      {"raw('00'.repeat(16), 'AES-GCM', ['encrypt']).then((k) => crypto.subtle.encrypt("
       "{name: 'AES-GCM', iv: new Uint8Array(12)}, k, new Uint8Array(16))).then(hex)",
       "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf"},
      {"raw('2b7e151628aed2a6abf7158809cf4f3c', 'AES-CBC', ['encrypt']).then((k) => crypto.subtle.encrypt("
       "{name: 'AES-CBC', iv: bytes('000102030405060708090a0b0c0d0e0f')}, k, bytes('6bc1bee22e409f96e93d7e117393172a')))"
       ".then((c) => hex(c).slice(0, 32) + ':' + c.byteLength)",
       "7649abac8119b246cee98e9b12e9197d:32"},
      {"raw('2b7e151628aed2a6abf7158809cf4f3c', 'AES-CTR', ['encrypt']).then((k) => crypto.subtle.encrypt("
       "{name: 'AES-CTR', counter: bytes('f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff'), length: 64}, k, bytes('6bc1bee22e409f96e93d7e117393172a'))).then(hex)",
       "874d6191b620e3261bef6864990db6ce"},
  };
  // Verifying a signature with a changed last digit, or one of just 3 bytes, fulfils with false
  // rather than rejecting, so that row expects 'true,false,false' and no error text.
  RunPromiseCases(cases);
}

// The first rows use fresh keys, whose bytes differ on each run, so they check round trips,
// lengths and key properties. The later ones pin the error name and message for each kind of
// misuse.
TEST_F(WebObjectsTest, SubtleCryptoKeysAndErrors) {
  LoadPage("");
  // A new page has a new window, so the helpers are installed again for this test.
  Run(kSubtlePrelude);
  // Some expected numbers are derived: 6 bytes of text plus a 16-byte GCM tag are 22, and an HMAC
  // key for SHA-384 defaults to 1024 bits, or 128 bytes, which unpadded base64url writes in 171
  // characters. Flipping one bit of the ciphertext must fail authentication and give no plaintext.
  // `raw` makes keys non-extractable by default, which the export error relies on. A known usage
  // that does not suit the algorithm is a SyntaxError, an unknown word a TypeError.
  const Case cases[] = {
      // Round trips through generated and derived keys.
      {"crypto.subtle.generateKey({name: 'AES-GCM', length: 256}, true, ['encrypt', 'decrypt']).then(async (k) => {"
       " const iv = crypto.getRandomValues(new Uint8Array(12));"
       " const c = await crypto.subtle.encrypt({name: 'AES-GCM', iv, additionalData: text('ad')}, k, text('secret'));"
       " const p = await crypto.subtle.decrypt({name: 'AES-GCM', iv, additionalData: text('ad')}, k, c);"
       " return [new TextDecoder().decode(p), c.byteLength, k.type, k.extractable, JSON.stringify(k.algorithm), k.usages.join('+')].join('|'); })",
       "secret|22|secret|true|{\"name\":\"AES-GCM\",\"length\":256}|encrypt+decrypt"},
      {"crypto.subtle.generateKey({name: 'AES-GCM', length: 128}, false, ['encrypt', 'decrypt']).then(async (k) => {"
       " const iv = new Uint8Array(12);"
       " const c = new Uint8Array(await crypto.subtle.encrypt({name: 'AES-GCM', iv}, k, text('secret')));"
       " c[0] ^= 1; return crypto.subtle.decrypt({name: 'AES-GCM', iv}, k, c); })",
       "error:OperationError:The operation failed for an operation-specific reason"},
      {"crypto.subtle.generateKey({name: 'HMAC', hash: 'SHA-384'}, true, ['sign']).then((k) =>"
       " crypto.subtle.exportKey('jwk', k).then((j) => [j.kty, j.alg, j.ext, j.key_ops.join(), j.k.length, k.algorithm.length].join('|')))",
       "oct|HS384|true|sign|171|1024"},
      {"crypto.subtle.importKey('jwk', {kty: 'oct', k: 'AAECAwQFBgcICQoLDA0ODw', alg: 'A128CBC'}, 'AES-CBC', true, ['decrypt'])"
       ".then((k) => crypto.subtle.exportKey('raw', k)).then(hex)",
       "000102030405060708090a0b0c0d0e0f"},
      {"crypto.subtle.importKey('raw', text('pw'), 'PBKDF2', false, ['deriveKey']).then((k) =>"
       " crypto.subtle.deriveKey({name: 'PBKDF2', salt: text('s'), iterations: 10, hash: 'SHA-256'}, k,"
       " {name: 'AES-CTR', length: 192}, true, ['encrypt'])).then((k) => crypto.subtle.exportKey('raw', k))"
       ".then((r) => r.byteLength)",
       "24"},
      // Errors as the web gives them.
      {"raw('00'.repeat(16), 'AES-GCM', ['encrypt'])"
       ".then((k) => crypto.subtle.exportKey('raw', k))",
       "error:InvalidAccessError:key is not extractable"},
      {"raw('00'.repeat(16), 'AES-GCM', ['encrypt'])"
       ".then((k) => crypto.subtle.decrypt({name: 'AES-GCM', iv: new Uint8Array(12)}, k, new Uint8Array(32)))",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
      {"raw('00'.repeat(16), 'AES-GCM', ['encrypt'])"
       ".then((k) => crypto.subtle.encrypt({name: 'AES-CBC', iv: new Uint8Array(16)}, k, new Uint8Array(1)))",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
      {"raw('00'.repeat(15), 'AES-GCM', ['encrypt'])",
       "error:DataError:AES key data must be 128 or 256 bits"},
      {"raw('00'.repeat(16), 'AES-GCM', ['sign'])",
       "error:SyntaxError:Cannot create a key using the specified key usages."},
      {"raw('00'.repeat(16), 'AES-GCM', [])",
       "error:SyntaxError:Usages cannot be empty when creating a key."},
      {"raw('00'.repeat(16), 'AES-GCM', ['bogus'])",
       "error:TypeError:Failed to execute 'importKey' on 'SubtleCrypto': The "
       "provided value 'bogus' is not a valid enum value of type KeyUsage."},
      {"raw('00', 'HMAC', ['sign'])",
       "error:TypeError:HMAC: hash: Missing required property"},
      {"raw('00', 'ROT13', ['sign'])", "error:NotSupportedError:Algorithm: Unrecognized name"},
      {"crypto.subtle.importKey('raw', text('pw'), 'PBKDF2', true, ['deriveBits'])",
       "error:SyntaxError:PBKDF2 keys cannot be extractable."},
      {"raw('00'.repeat(16), 'AES-CBC', ['encrypt'])"
       ".then((k) => crypto.subtle.encrypt({name: 'AES-CBC', iv: new Uint8Array(8)}, k, new Uint8Array(1)))",
       "error:OperationError:The \"iv\" has an unexpected length -- must be 16 bytes"},
      {"raw('00'.repeat(16), 'AES-GCM', ['encrypt'])"
       ".then((k) => crypto.subtle.encrypt({name: 'AES-GCM', iv: new Uint8Array(12), tagLength: 100}, k, new Uint8Array(1)))",
       "error:OperationError:The tag length is invalid: Must be 32, 64, 96, 104, 112, 120, or 128 bits"},
      {"crypto.subtle.sign('HMAC', {}, new Uint8Array(1))",
       "error:TypeError:Failed to execute 'sign' on 'SubtleCrypto': parameter 2 is not of type 'CryptoKey'."},
      {"crypto.subtle.importKey('jwk', {kty: 'RSA'}, 'AES-GCM', true, ['encrypt'])",
       "error:DataError:The JWK \"kty\" member was not \"oct\""},
  };
  RunPromiseCases(cases);
}

// crypto itself exists on any page; what depends on the secure context is the subtle member, which
// is absent rather than present and failing.
TEST_F(WebObjectsTest, SubtleCryptoOnlyInSecureContexts) {
  // Calls Load directly because the case needs a plain http address, which LoadPage has no
  // parameter for.
  Load("<p>x</p>", "http://plain.test/");
  EXPECT_EQ("undefined,function", Run("typeof crypto.subtle + ',' + "
                                      "typeof crypto.getRandomValues"));
}

// Covers the deadline passed to a callback, cancelling by id and the check of the argument.
TEST_F(WebObjectsTest, IdleCallbacks) {
  LoadPage("");
  // b is cancelled in the same script that requests it, before any idle time can come. Ids have to
  // be positive, so that 0 can stand for none in a page's code, and a later request has the
  // greater one.
  Run(R"JS(
    window.log = [];
    const a = requestIdleCallback((d) => log.push('a:' + (d.timeRemaining() > 0 &&
                                                     d.timeRemaining() <= 50) +
                                                  ':' + d.didTimeout));
    const b = requestIdleCallback(() => log.push('b'));
    requestIdleCallback(() => log.push('c'), {timeout: 1000});
    cancelIdleCallback(b);
    window.ids = [typeof a, a > 0, b > a].join();
  )JS");
  EXPECT_EQ("number,true,true", Run("ids"));
  // Only a and c are expected, so two entries mean that both have run.
  ASSERT_TRUE(Settles("log.length === 2"));
  // Gives a callback that survived its cancelling time to show up before the log is compared.
  RunTasksFor(20);
  EXPECT_EQ("a:true:false,c", Run("log.join()"));
  EXPECT_EQ(
      "<exception: Uncaught TypeError: Failed to execute 'requestIdleCallback' "
      "on 'Window': parameter 1 is not of type 'Function'.>",
      Run("requestIdleCallback(5)"));
}

// Covers signals that abort by time and signals that follow several others.
TEST_F(WebObjectsTest, AbortSignalTimeoutAndAny) {
  LoadPage("");
  // c2 aborts first, so the combined signal takes 'second' as its reason, and aborting c1 later
  // does not fire it again. For `pre` both sources are already aborted, and the earlier one in the
  // list gives the reason, 'early' rather than 'first'.
  Run(R"JS(
    window.log = [];
    const t = AbortSignal.timeout(10);
    t.onabort = () => log.push('timeout:' + t.reason.name + ':' + t.reason.message);
    const c1 = new AbortController(), c2 = new AbortController();
    const any = AbortSignal.any([c1.signal, c2.signal]);
    any.onabort = () => log.push('any:' + any.reason);
    c2.abort('second');
    c1.abort('first');
    const pre = AbortSignal.any([AbortSignal.abort('early'), c1.signal]);
    log.push('pre:' + pre.aborted + ':' + pre.reason);
    try { AbortSignal.any([{}]); } catch (e) { log.push(e.name); }
    try { AbortSignal.timeout(-1); } catch (e) { log.push(e.name); }
  )JS");
  // Four entries are written while the script runs; the fifth is the timeout, which comes from a
  // later task and so is last.
  ASSERT_TRUE(Settles("log.length === 5"));
  EXPECT_EQ("any:second|pre:true:early|TypeError|TypeError|timeout:"
            "TimeoutError:signal timed out",
            Run("log.join('|')"));
}

// 'after' stands behind the listener's two entries because reportError() dispatches the event
// before it returns, and the script goes on afterwards.
TEST_F(WebObjectsTest, ReportErrorFiresTheErrorEvent) {
  LoadPage("");
  EXPECT_EQ("boom|true|after", Run(R"JS(
    const seen = [];
    addEventListener('error', (e) => seen.push(e.error.message, e.message.includes('boom')));
    reportError(new Error('boom'));
    seen.push('after');
    seen.join('|')
  )JS"));
}

TEST_F(WebObjectsTest, ScreenAndViewport) {
  // The tall box makes the page scrollable: with a 480px viewport there is room to reach the
  // offset of 100 that pageTop is read at.
  LoadPage("<div style='height:3000px'></div>", 640, 480);
  // Screen sizes differ between machines, so those rows check relations instead of numbers. The
  // viewport rows can be exact, as the test sets the size itself.
  const Case cases[] = {
      {"screen === screen && screen.colorDepth === 24 && screen.pixelDepth === 24",
       "true"},
      {"screen.width > 0 && screen.availWidth <= screen.width", "true"},
      {"screen.orientation.type.endsWith('-primary') + ',' + screen.orientation.angle",
       "true,0"},
      {"[visualViewport.width, visualViewport.height, visualViewport.scale].join()",
       "640,480,1"},
      {"scrollTo(0, 100); visualViewport.pageTop", "100"},
      {"navigator.maxTouchPoints", "0"},
  };
  RunCases(cases);
}

// Follows content and border boxes through a first report, a frame without changes and a resize.
TEST_F(WebObjectsTest, ResizeObserversReportBoxSizes) {
  // With 5px padding and a 2px border on each side, the border box is 100 + 10 + 4 = 114 wide and
  // 50 + 10 + 4 = 64 high. contentRect.x is 5, the left padding.
  LoadPage("<div id=t style='width:100px;height:50px;padding:5px;"
           "border:2px solid'></div><span id=hidden style='display:none'>"
           "</span>");
  Run(R"JS(
    window.log = [];
    const t = document.getElementById('t');
    const ro = new ResizeObserver((entries, observer) => {
      for (const e of entries) {
        log.push([e.target.id, e.contentRect.width, e.contentRect.height,
                  e.contentRect.x, e.contentBoxSize[0].inlineSize,
                  e.borderBoxSize[0].inlineSize, e.borderBoxSize[0].blockSize,
                  Object.isFrozen(e.contentBoxSize), observer === ro].join());
      }
    });
    ro.observe(t);
    ro.observe(document.getElementById('hidden'));
    new ResizeObserver((entries) => log.push('border:' + entries[0].borderBoxSize[0].inlineSize))
        .observe(t, {box: 'border-box'});
  )JS");
  // The hidden span adds no entry: without a box its size is 0 by 0, the same as the size an
  // observation starts from, so nothing counts as changed.
  Frame();
  EXPECT_EQ("t,100,50,5,100,114,64,true,true|border:114", Run("log.join('|')"));
  // No change: no callback.
  Frame();
  EXPECT_EQ("2", Run("log.length"));
  // Both boxes change: the content grows to 200, and with the padding gone the border box is 200 +
  // 4 = 204 by 50 + 4 = 54, with contentRect.x at 0.
  Run("t.style.width = '200px'; t.style.padding = '0px'");
  Frame();
  EXPECT_EQ("t,200,50,0,200,204,54,true,true|border:204",
            Run("log.slice(2).join('|')"));
  // The box option is checked when observe() is called, so the exception comes at once and needs
  // no frame.
  EXPECT_EQ(
      "<exception: Uncaught TypeError: Failed to execute 'observe' on "
      "'ResizeObserver': The provided value 'nope' is not a valid enum value "
      "of type ResizeObserverBoxOptions.>",
      Run("new ResizeObserver(() => {}).observe(t, {box: 'nope'})"));
}

// Within a frame, each further round of delivery takes only targets deeper in the tree than the
// shallowest one just handled. That bounds the rounds even when callbacks keep resizing things.
TEST_F(WebObjectsTest, ResizeObserverLoopsAreReported) {
  LoadPage("<div id=t style='width:10px;height:10px'></div>");
  Run(R"JS(
    window.errors = [];
    addEventListener('error', (e) => errors.push(e.message));
    window.calls = 0;
    const t = document.getElementById('t');
    // Each callback resizes what it observes: never settles.
    new ResizeObserver(() => { calls++; t.style.width = (10 + calls) + 'px'; }).observe(t);
  )JS");
  // The callback widens its own target, which is no deeper than itself, so the second change is
  // held back. One call is made, and the window gets an error event in place of an endless loop.
  Frame();
  EXPECT_EQ("1|ResizeObserver loop completed with undelivered notifications.",
            Run("calls + '|' + errors.join()"));
  // A callback that resizes something deeper is run again in the same frame.
  Load("<!DOCTYPE html><body style='margin:0'><div id=outer><div id=inner "
       "style='width:10px;height:10px'></div></div></body>");
  // Load bypasses LoadPage here, so the viewport size is set by hand.
  frame().View()->SetViewportSize(800, 600);
  Run(R"JS(
    window.log = [];
    window.errors = [];
    addEventListener('error', (e) => errors.push(e.message));
    const inner = document.getElementById('inner');
    new ResizeObserver(() => { log.push('outer'); inner.style.width = '20px'; })
        .observe(document.getElementById('outer'));
    new ResizeObserver((e) => log.push('inner:' + e[0].contentRect.width)).observe(inner);
  )JS");
  // Both targets report in the first round, inner still at 10. The outer callback then sets inner
  // to 20, and as inner is deeper a second round delivers it. outer keeps its size, so it is not
  // called again, and the empty end of the expected text shows that no error was raised.
  Frame();
  EXPECT_EQ("outer|inner:10|inner:20|", Run("log.join('|') + '|' + errors.join()"));
}

// Walks one target through the viewport; a new entry is due only when the visible share moves into
// another threshold band or intersecting starts or stops.
TEST_F(WebObjectsTest, IntersectionObserversFollowScrolling) {
  // The target spans 1000 to 1100 and the viewport is 600 high, so it starts out of sight. The
  // spacer after it leaves room for every scroll offset used below.
  LoadPage("<div style='height:1000px'></div><div id=t style='height:100px'>"
           "</div><div style='height:2000px'></div>",
           800, 600);
  Run(R"JS(
    window.log = [];
    const io = new IntersectionObserver((entries, observer) => {
      for (const e of entries)
        log.push([e.isIntersecting, Math.round(e.intersectionRatio * 100),
                  e.boundingClientRect.top, e.intersectionRect.height,
                  e.rootBounds.height, observer === io].join());
    }, {threshold: [0, 0.5, 1], rootMargin: '0px 0px 0px 0px'});
    io.observe(document.getElementById('t'));
    window.info = [io.rootMargin, io.thresholds.join('/'), io.root].join('|');
  )JS");
  // The trailing bar stands for a null root, the viewport, which joins as nothing. The thresholds
  // and margin read back in normalized form.
  EXPECT_EQ("0px 0px 0px 0px|0/0.5/1|", Run("info"));
  Frame();
  // The first computation always reports.
  EXPECT_EQ("false,0,1000,0,600,true", Run("log.join('|')"));
  // The target's top comes to 1000 - 450 = 550, so 50 of its 100 pixels lie above the viewport's
  // end at 600. That is a ratio of exactly 0.5, which counts as having reached the middle
  // threshold.
  Run("scrollTo(0, 450)");  // half of it shows
  Frame();
  EXPECT_EQ("true,50,550,50,600,true", Run("log[1]"));
  // Now 60 pixels show, a ratio of 0.6. It still lies between 0.5 and 1, so the count of entries
  // stays at 2.
  Run("scrollTo(0, 460)");  // same threshold band: nothing
  Frame();
  EXPECT_EQ("2", Run("log.length"));
  // The top is at 300 and the whole target is inside, so the last threshold, 1, is reached.
  Run("scrollTo(0, 700)");
  Frame();
  EXPECT_EQ("true,100,300,100,600,true", Run("log[2]"));
  // Leaving the viewport is reported as well, with the same figures as the first entry.
  Run("scrollTo(0, 0)");
  Frame();
  EXPECT_EQ("false,0,1000,0,600,true", Run("log[3]"));
  // The last two rows are not errors but check normalizing: two margin values are spread over the
  // four sides as vertical and horizontal, and thresholds come back sorted.
  const Case errors[] = {
      {"new IntersectionObserver(() => {}, {threshold: 2})",
       "<exception: Uncaught RangeError: Failed to construct "
       "'IntersectionObserver': Threshold values must be numbers between 0 "
       "and 1>"},
      {"new IntersectionObserver(() => {}, {rootMargin: '5em'})",
       "<exception: Uncaught SyntaxError: Failed to construct "
       "'IntersectionObserver': rootMargin must be specified in pixels or "
       "percent.>"},
      {"new IntersectionObserver(() => {}, {rootMargin: '10px 5%'}).rootMargin",
       "10px 5% 10px 5%"},
      {"new IntersectionObserver(() => {}, {threshold: [1, 0.25]}).thresholds.join()",
       "0.25,1"},
  };
  RunCases(errors);
}

// Two observers watch the same target and root and differ in the margin alone, which isolates its
// effect.
TEST_F(WebObjectsTest, IntersectionWithAnElementRootAndMargin) {
  // The root shows 0 to 200 of its content and the target lies at 250 to 300, so it is 50 pixels
  // out of view. The content is 300 high, so the root can scroll by 100 at most.
  LoadPage("<div id=root style='height:200px;overflow:auto'>"
           "<div style='height:250px'></div><div id=t style='height:50px'>"
           "</div></div>");
  Run(R"JS(
    window.log = [];
    const root = document.getElementById('root');
    const make = (margin) => new IntersectionObserver((entries) => {
      for (const e of entries) log.push(margin + ':' + e.isIntersecting + ':' +
                                        e.rootBounds.height);
    }, {root, rootMargin: margin});
    make('0px').observe(document.getElementById('t'));
    make('100px').observe(document.getElementById('t'));
  )JS");
  // A margin of 100px widens the root's bounds on both ends, from 200 to 400 high. They then reach
  // down to 300 and take in the whole target.
  Frame();
  EXPECT_EQ("0px:false:200|100px:true:400", Run("log.join('|')"));
  // Scrolled by 100, the target sits at 150 to 200 and is inside the plain root. The log is
  // cleared first, and the observer with the margin adds nothing, as the target was wholly inside
  // its bounds before and still is.
  Run("log.length = 0; document.getElementById('root').scrollTop = 100");
  Frame();
  EXPECT_EQ("0px:true:200", Run("log.join('|')"));
}

// Covers who receives a message, when it arrives and what closing does to messages already posted.
TEST_F(WebObjectsTest, BroadcastChannelsReachTheirNamesakes) {
  LoadPage("");
  // a does not hear its own message and c has another name, so b is the one receiver. `channels`
  // keeps a and b within reach of the later scripts.
  Run(R"JS(
    window.log = [];
    const a = new BroadcastChannel('news');
    const b = new BroadcastChannel('news');
    const c = new BroadcastChannel('other');
    a.onmessage = (e) => log.push('a:' + JSON.stringify(e.data));
    b.onmessage = (e) => log.push('b:' + JSON.stringify(e.data) + ':' + e.origin);
    b.addEventListener('message', (e) => { if (e.data.n === 2) b.close(); });
    c.onmessage = () => log.push('c');
    a.postMessage({n: 1, list: [1, 'two']});
    log.push('sent');
    window.channels = {a, b};
  )JS");
  // 'sent' comes first in the log because posting only queues the message; b's handler runs in a
  // later task.
  ASSERT_TRUE(Settles("log.length === 2"));
  EXPECT_EQ("sent|b:{\"n\":1,\"list\":[1,\"two\"]}:https://example.test",
            Run("log.join('|')"));
  // Both messages are posted before b handles either, so the third is already on its way when b
  // closes. A channel's state therefore has to be checked at delivery, not just when posting.
  Run("channels.a.postMessage({n: 2}); channels.a.postMessage({n: 3})");
  RunTasksFor(20);
  // b closed itself at the second message: the third reaches nobody.
  EXPECT_EQ("b:{\"n\":2}:https://example.test", Run("log.slice(2).join('|')"));
  // These rows need the state left above: b is closed and a still open. The name given as the
  // number 5 reads back as the text '5'.
  const Case errors[] = {
      {"channels.b.postMessage(1)",
       "<exception: Uncaught InvalidStateError: Failed to execute "
       "'postMessage' on 'BroadcastChannel': Channel is closed>"},
      {"channels.a.postMessage(() => 1)",
       "<exception: Uncaught DataCloneError: Failed to execute 'postMessage' on "
       "'BroadcastChannel': () => 1 could not be cloned.>"},
      {"channels.a.name + ',' + new BroadcastChannel(5).name", "news,5"},
  };
  RunCases(errors);
}

// Observers are tied to the life of their document. Were they kept after a navigation, they would
// hold the old page in memory and add work to each frame.
TEST_F(WebObjectsTest, ObserversOfAPageNavigatedAwayFromAreDropped) {
  LoadPage("<div id=t style='height:10px'></div>");
  Run("new ResizeObserver(() => {}).observe(document.getElementById('t'));"
      "new IntersectionObserver(() => {}).observe(document.getElementById('t'))");
  // A frame is run with both observers in place, so the check after the navigation starts from
  // observers that have already been through a delivery.
  Frame();
  // Makes the last check meaningful: without it, observers that were never registered would pass
  // as dropped.
  EXPECT_TRUE(HasLayoutObservers());
  LoadPage("<p>next</p>");
  Frame();
  // No observer keeps the old document, and frames cost nothing again.
  EXPECT_FALSE(HasLayoutObservers());
}

}  // namespace
}  // namespace blink

/*
 * Runs small scripts in a test page and compares their results, as strings, with what text
 * encoding, URL parsing, blobs and message channels should give. The first two tests are tables of
 * `Case` rows, each a script that finishes within one Run(); an exception comes back as text and
 * is compared like a value. The blob and channel tests keep results in window properties, since
 * these arrive after the script that asked for them, and read them with a later Run(). Messages
 * also need RunTasksFor() in between.
 */
#include <string>

#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using WindowApisTest = PageTest;

struct Case {
  const char* script;
  const char* result;
};

// Expected bytes are UTF-8: U+00E9 is 195,169 and U+2713 is 226,156,147. In the encodeInto row the
// first check mark takes 3 of the 4 bytes and the second no longer fits, so one code unit is read
// and 3 bytes are written.
TEST_F(WindowApisTest, TextEncoding) {
  const Case cases[] = {
      {"Array.from(new TextEncoder().encode('a\\u00e9\\u2713')).join()",
       "97,195,169,226,156,147"},
      {"new TextDecoder().decode(new Uint8Array([104, 105, 0xE2, 0x9C, 0x93]))",
       "hi\xE2\x9C\x93"},
      {"new TextDecoder().decode(new Uint8Array([0xFF, 0x41])) === '\\ufffdA'", "true"},
      {"new TextDecoder().decode(new Uint8Array([0xEF, 0xBB, 0xBF, 0x41]))", "A"},
      {"new TextDecoder('utf-8', {ignoreBOM: true}).decode(new Uint8Array([0xEF, 0xBB, 0xBF])).length", "1"},
      {"const d = new TextDecoder(); d.decode(new Uint8Array([0xE2, 0x9C]), {stream: true}) + '|' + d.decode(new Uint8Array([0x93]))",
       "|\xE2\x9C\x93"},
      {"const r = new TextEncoder().encodeInto('\\u2713\\u2713', new Uint8Array(4)); r.read + ',' + r.written",
       "1,3"},
      {"new TextDecoder('latin1')",
       "<exception: Uncaught RangeError: Failed to construct 'TextDecoder': The encoding label provided ('latin1') is invalid.>"},
      {"new TextDecoder('utf-8', {fatal: true}).decode(new Uint8Array([0xC0]))",
       "<exception: Uncaught TypeError: Failed to execute 'decode' on 'TextDecoder': The encoded data was not valid.>"},
  };
  // The braces give each script a block of its own, so names such as `d` or `u` declared with
  // const do not collide between rows run in the same page; the block's last expression is still
  // the result.
  for (const Case& c : cases)
    EXPECT_EQ(c.result, Run(std::string("{") + c.script + "}")) << c.script;
}

TEST_F(WindowApisTest, URLAndSearchParams) {
  const Case cases[] = {
      {"const u = new URL('../b/c?x=1#f', 'https://h.test:8080/a/d'); [u.href, u.origin, u.host, u.pathname, u.search, u.hash].join('|')",
       "https://h.test:8080/b/c?x=1#f|https://h.test:8080|h.test:8080|/b/c|?x=1|#f"},
      {"new URL('nope')", "<exception: Uncaught TypeError: Failed to construct 'URL': Invalid URL>"},
      {"URL.canParse('https://x.test/') + ',' + URL.canParse('x')", "true,false"},
      {"const u = new URL('https://x.test/p?a=1&b=2'); u.searchParams.append('c', 'd e'); u.searchParams.delete('a'); u.href",
       "https://x.test/p?b=2&c=d+e"},
      {"const u = new URL('https://x.test/'); u.pathname = 'q'; u.hash = 'z'; u.search = '?k=v'; u.searchParams.get('k') + '|' + u.href",
       "v|https://x.test/q?k=v#z"},
      {"const p = new URLSearchParams('?a=1&b=%20x&a=3'); [p.get('a'), p.getAll('a').join('+'), p.get('b'), p.has('c'), p.size].join('|')",
       "1|1+3| x|false|3"},
      {"const p = new URLSearchParams([['z', '1'], ['a', '2']]); p.sort(); [...p].map((e) => e.join('=')).join('&')",
       "a=2&z=1"},
      {"new URLSearchParams({x: '1', y: 'two'}).toString()", "x=1&y=two"},
      {"new URLSearchParams([['a']])",
       "<exception: Uncaught TypeError: Failed to construct 'URLSearchParams': Sequence initializer must only contain pair elements>"},
      {"const seen = []; new URLSearchParams('a=1&b=2').forEach((v, k) => seen.push(k + v)); seen.join()", "a1,b2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, Run(std::string("{") + c.script + "}")) << c.script;
}

TEST_F(WindowApisTest, BlobsHoldBytes) {
  EXPECT_EQ("0", Run(R"JS(
    const b = new Blob(['ab', new Uint8Array([99, 100]), new Blob(['e'])], {type: 'Text/Plain'});
    const s = b.slice(1, 3);
    window.parts = [b.size, b.type, ''];
    s.text().then((t) => { parts[2] = t; });
    b.slice(-3, -1).arrayBuffer().then((buf) => parts.push(new TextDecoder().decode(buf)));
    0
  )JS"));
  // The parts join to abcde, 5 bytes. slice(1, 3) is bc, and slice(-3, -1) counts from the end and
  // gives cd. text() fills the reserved slot 2 while arrayBuffer() pushes after it, so it does not
  // matter which promise settles first.
  EXPECT_EQ("5|text/plain|bc|cd", Run("parts.join('|')"));
}

TEST_F(WindowApisTest, MessageChannelsDeliverInOrder) {
  Run(R"JS(
    window.log = [];
    const channel = new MessageChannel();
    channel.port2.onmessage = (e) => log.push(JSON.stringify(e.data) + ':' + e.ports.length);
    channel.port1.postMessage({n: 1});
    channel.port1.postMessage('two');
    const other = new MessageChannel();
    channel.port1.postMessage('with-port', [other.port1]);
    window.other = other;
    try { channel.port1.postMessage('again', [other.port1]); } catch (e) { log.push(e.name); }
  )JS");
  // Just the failed call has logged: other.port1 was already transferred, so sending it again
  // throws at once, while the posted messages wait for a task.
  EXPECT_EQ("DataCloneError", Run("log.join()"));
  RunTasksFor(2);
  EXPECT_EQ("DataCloneError,{\"n\":1}:0,\"two\":0,\"with-port\":1", Run("log.join()"));
  // A port that was not started keeps its messages until start().
  Run("const c = new MessageChannel(); window.c = c; c.port2.addEventListener('message', (e) => log.push('late:' + e.data)); c.port1.postMessage('x');");
  RunTasksFor(2);
  // Assigning onmessage starts a port but addEventListener does not, so the message must still be
  // missing after the tasks ran.
  EXPECT_EQ(std::string::npos, Run("log.join()").find("late"));
  Run("c.port2.start()");
  RunTasksFor(2);
  EXPECT_NE(std::string::npos, Run("log.join()").find("late:x"));
}

}  // namespace
}  // namespace blink

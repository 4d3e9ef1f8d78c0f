/*
 * Runs a table of URL texts through EscapeExternalHandlerValue and compares each result with the
 * exact text expected.
 */
#include "shell/browser/net/external_protocol.h"

#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(ExternalProtocolTest, HandlerValuesEscapeWhatAShellOrHandlerMisreads) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"mailto:a@b.test?subject=hi", "mailto:a@b.test?subject=hi"},
      {"x-app:open this", "x-app:open%20this"},
      {"x-app:\"q\"<a>{b}|c\\d^e`f", "x-app:%22q%22%3Ca%3E%7Bb%7D%7Cc%5Cd%5Ee%60f"},
      // Existing escapes and the delimiters stay.
      {"x-app://h/p%20q?a=1&b=2#frag;x=[1]", "x-app://h/p%20q?a=1&b=2#frag;x=[1]"},
      {"x-app:tab\there\nnewline", "x-app:tab%09here%0Anewline"},
      {"x-app:caf\xC3\xA9", "x-app:caf%C3%A9"},
      {"x-app:del\x7F", "x-app:del%7F"},
  };
  for (const Case& c : cases) {
    // Names the input in a failure's message, since the cases share one assertion and a mismatch
    // doesn't stop the loop.
    SCOPED_TRACE(c.text);
    // The result is a std::string, so this compares characters, not pointers.
    EXPECT_EQ(c.escaped, EscapeExternalHandlerValue(c.text));
  }
}

}  // namespace
}  // namespace kestrune

/*
 * Checks printf-style formatting and the StrCat helpers, mainly where the output outgrows a buffer
 * or the destination already holds text.
 */
#include "base/strings/stringprintf.h"

#include <gtest/gtest.h>

#include "base/strings/strcat.h"

namespace base {
namespace {

TEST(StringPrintfTest, Formats) {
  EXPECT_EQ("", StringPrintf("%s", ""));
  EXPECT_EQ("1 2.50 x ff", StringPrintf("%d %.2f %c %x", 1, 2.5, 'x', 255));
  EXPECT_EQ("[  abc]", StringPrintf("[%5s]", "abc"));
}

TEST(StringPrintfTest, OutputLongerThanTheStackBuffer) {
  // Crosses the internal first-attempt buffer size in both directions.
  for (size_t size : {1023u, 1024u, 1025u, 100000u}) {
    std::string long_text(size, 'x');
    std::string result = StringPrintf("<%s>", long_text.c_str());
    EXPECT_EQ(size + 2, result.size());
    // The brackets mark both ends, so a lost first or last character is noticed.
    EXPECT_EQ('<', result.front());
    EXPECT_EQ('>', result.back());
  }
}

TEST(StringPrintfTest, AppendKeepsExistingContent) {
  std::string s = "id=";
  StringAppendF(&s, "%d", 42);
  StringAppendF(&s, "&name=%s", "kestrel");
  EXPECT_EQ("id=42&name=kestrel", s);

  std::string big = "head:";
  // 5000 characters exceed the stack buffer, so this append resizes the string and must still keep
  // "head:" in front.
  StringAppendF(&big, "%s", std::string(5000, 'y').c_str());
  EXPECT_EQ(5005u, big.size());
  EXPECT_EQ("head:y", big.substr(0, 6));
}

TEST(StrCatTest, ConcatenatesAndAppends) {
  EXPECT_EQ("", StrCat({""}));
  std::string owned = "b";
  EXPECT_EQ("abc", StrCat({"a", owned, std::string_view("c")}));
  EXPECT_EQ(u"xy", StrCat({u"x", u"y"}));

  std::string s = "1";
  StrAppend(&s, {"2", "3"});
  EXPECT_EQ("123", s);
}

TEST(StrCatTest, AppendingPiecesOfItself) {
  // The destination grows while its own bytes are being copied.
  std::string s = "abcdefgh";
  // With less spare capacity, growing from 8 to 27 bytes is likely to reallocate, which would
  // leave the pieces viewing `s` dangling if they were read afterwards.
  s.shrink_to_fit();
  StrAppend(&s, {s, s, std::string_view(s).substr(2, 3)});
  EXPECT_EQ("abcdefghabcdefghabcdefghcde", s);
}

}  // namespace
}  // namespace base

/*
 * Checks the encoders and decoders mostly through tables, where each row is an input with its
 * expected result under each policy. SCOPED_TRACE names the failing row. Rejected input is as
 * important here as accepted input, since the policies differ only in what they refuse.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Base64Test, EncodeKnownVectors) {
  // RFC 4648 section 10.
  struct {
    const char* plain;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    // The explicit string_view selects the text overload, and its length stops at the terminating
    // null.
    EXPECT_EQ(c.encoded, Base64Encode(std::string_view(c.plain)));
    std::string decoded;
    EXPECT_TRUE(Base64Decode(c.encoded, &decoded));
    EXPECT_EQ(c.plain, decoded);
  }
  // These bytes split into 62, 63, 60 and 0, so the result uses both characters in which the two
  // alphabets differ.
  const uint8_t bytes[] = {0xFB, 0xFF, 0x00};
  EXPECT_EQ("+/8A", Base64Encode(bytes));
  // The existing "x:" must survive, unlike with the overloads that replace the output.
  std::string appended = "x:";
  Base64EncodeAppend(bytes, &appended);
  EXPECT_EQ("x:+/8A", appended);
}

// Each row runs through the strict string decoder, the forgiving one and the vector overload,
// which has to agree with the strict one.
TEST(Base64Test, StrictVersusForgiving) {
  struct {
    const char* input;
    bool strict_ok;
    bool forgiving_ok;
    const char* decoded;  // For whichever mode accepts it.
  } cases[] = {
      {"Zm9vYg==", true, true, "foob"},
      {"Zm9vYg", false, true, "foob"},  // Missing padding.
      {"Zm9vYmE", false, true, "fooba"},
      {"Zm9v\nYmFy", false, true, "foobar"},  // Whitespace.
      {" Zm 9v\tYg = = ", false, true, "foob"},
      {"Zm9vYg=", false, false, ""},    // Half the padding.
      {"Zm9vY", false, false, ""},      // 4n+1 characters.
      {"Zm9vYg===", false, false, ""},  // Too much padding.
      {"Zm=9vYg=", false, false, ""},   // Padding inside.
      {"====", false, false, ""},
      {"Zm9v!", false, false, ""},
      {"Zm9v\vYg==", false, false, ""},  // \v is not HTML whitespace.
      {"Zm-_", false, false, ""},        // URL alphabet.
      {"", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // A marker value shows that a refused input leaves the output alone; an empty string could not
    // be told from a cleared one.
    std::string out = "untouched";
    EXPECT_EQ(c.strict_ok, Base64Decode(c.input, &out));
    EXPECT_EQ(c.strict_ok ? c.decoded : "untouched", out);
    out = "untouched";
    EXPECT_EQ(c.forgiving_ok,
              Base64Decode(c.input, &out, Base64DecodePolicy::kForgiving));
    EXPECT_EQ(c.forgiving_ok ? c.decoded : "untouched", out);
    EXPECT_EQ(c.strict_ok, Base64Decode(c.input).has_value());
  }
}

TEST(Base64Test, BinaryRoundTrip) {
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<uint8_t>(i);
  // The lengths are 0, 37, 74 and so on up to 222. As 37 leaves remainder 1 when divided by 3,
  // they go through all three sizes of the last group.
  for (size_t length = 0; length <= all.size(); length += 37) {
    span<const uint8_t> input(all.data(), length);
    std::optional<std::vector<uint8_t>> back =
        Base64Decode(Base64Encode(input));
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::vector<uint8_t>(input.begin(), input.end()), *back);
  }
}

TEST(Base64UrlTest, Encode) {
  // The 16 bits split into 62, 63 and 60, the last padded with two zero bits, giving "-_8" and one
  // '='.
  const uint8_t bytes[] = {0xFB, 0xFF};
  std::string out;
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::INCLUDE_PADDING, &out);
  EXPECT_EQ("-_8=", out);
  // Reusing `out` shows that each call replaces the previous text.
  Base64UrlEncode(bytes, Base64UrlEncodePolicy::OMIT_PADDING, &out);
  EXPECT_EQ("-_8", out);
  Base64UrlEncode("foobar", Base64UrlEncodePolicy::OMIT_PADDING, &out);
  EXPECT_EQ("Zm9vYmFy", out);
}

TEST(Base64UrlTest, DecodePolicies) {
  using P = Base64UrlDecodePolicy;
  // The three flags tell whether the input passes when padding is required, ignored or disallowed.
  // "-_8=" and "-_8" differ only there, while complete groups such as "Zm9vYmFy" pass under all
  // three.
  struct {
    const char* input;
    bool require;
    bool ignore;
    bool disallow;
  } cases[] = {
      {"-_8=", true, true, false},    {"-_8", false, true, true},
      {"Zm9vYmFy", true, true, true},  // No padding needed.
      {"-_8==", false, false, false}, {"-_=8", false, false, false},
      {"+/8=", false, false, false},  // Standard alphabet.
      {"-_8 ", false, false, false},  {"Z", false, false, false},
      {"", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::string out;
    EXPECT_EQ(c.require, Base64UrlDecode(c.input, P::REQUIRE_PADDING, &out));
    EXPECT_EQ(c.ignore, Base64UrlDecode(c.input, P::IGNORE_PADDING, &out));
    EXPECT_EQ(c.disallow, Base64UrlDecode(c.input, P::DISALLOW_PADDING, &out));
  }
  std::optional<std::vector<uint8_t>> bytes =
      Base64UrlDecode("-_8", P::IGNORE_PADDING);
  // Stops here on failure, since `*bytes` on an empty optional is undefined.
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ((std::vector<uint8_t>{0xFB, 0xFF}), *bytes);
  EXPECT_FALSE(Base64UrlDecode("-_8", P::REQUIRE_PADDING).has_value());
}

}  // namespace
}  // namespace base

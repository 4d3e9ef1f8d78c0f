/*
 * Checks that created tokens are distinct and non-empty, that they survive both serialized forms,
 * and that they order and hash consistently. Tests that need known text or order build their
 * tokens with Deserialize(), since Create() gives random ones. The last test covers the underlying
 * Token, which supplies the string form, ordering and hash that UnguessableToken passes on.
 */
#include "base/unguessable_token.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unordered_set>

#include "base/token.h"

namespace base {
namespace {

TEST(UnguessableTokenTest, CreateGivesDistinctNonEmptyTokens) {
  UnguessableToken a = UnguessableToken::Create();
  UnguessableToken b = UnguessableToken::Create();
  EXPECT_FALSE(a.is_empty());
  EXPECT_TRUE(static_cast<bool>(a));
  // Relies on two 128-bit random draws differing, so a failure points to the generator and not to
  // bad luck.
  EXPECT_NE(a, b);
  EXPECT_EQ(a, a);
  UnguessableToken copy = a;
  EXPECT_EQ(a, copy);

  EXPECT_TRUE(UnguessableToken().is_empty());
  EXPECT_EQ(UnguessableToken(), UnguessableToken::Null());
  EXPECT_NE(a, UnguessableToken::Null());
}

TEST(UnguessableTokenTest, SerializationRoundTrips) {
  UnguessableToken token = UnguessableToken::Create();
  std::optional<UnguessableToken> back = UnguessableToken::Deserialize(
      token.GetHighForSerialization(), token.GetLowForSerialization());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(token, *back);

  // The empty token is never a valid serialized value.
  EXPECT_FALSE(UnguessableToken::Deserialize(0, 0).has_value());
  // Only the all-zero pair is refused; a single zero half is valid.
  EXPECT_TRUE(UnguessableToken::Deserialize(0, 1).has_value());

  std::optional<UnguessableToken> from_string =
      UnguessableToken::DeserializeFromString(token.ToString());
  ASSERT_TRUE(from_string.has_value());
  EXPECT_EQ(token, *from_string);
}

TEST(UnguessableTokenTest, ToStringIsUpperHexHighFirst) {
  std::optional<UnguessableToken> token =
      UnguessableToken::Deserialize(0x0123456789ABCDEFull, 0xFEDCBA98ull);
  // Stops the test here on failure, because the lines below dereference the optional.
  ASSERT_TRUE(token.has_value());
  // The low word has only eight significant digits, so this also checks that each half is padded
  // to sixteen.
  EXPECT_EQ("0123456789ABCDEF00000000FEDCBA98", token->ToString());
  std::ostringstream stream;
  stream << *token;
  EXPECT_EQ("(0123456789ABCDEF00000000FEDCBA98)", stream.str());

  EXPECT_FALSE(UnguessableToken::DeserializeFromString("").has_value());
  // One digit short: 31 instead of 32.
  EXPECT_FALSE(
      UnguessableToken::DeserializeFromString("0123456789ABCDEF00000000FEDCBA9")
          .has_value());
  // The right length, but Z is not a hex digit.
  EXPECT_FALSE(UnguessableToken::DeserializeFromString(
                   "0123456789ABCDEF00000000FEDCBA9Z")
                   .has_value());
  EXPECT_FALSE(UnguessableToken::DeserializeFromString(
                   "00000000000000000000000000000000")
                   .has_value());
  // Lower case is accepted.
  EXPECT_EQ(token, UnguessableToken::DeserializeFromString(
                       "0123456789abcdef00000000fedcba98"));
}

TEST(UnguessableTokenTest, OrderingAndHashing) {
  // The low words are chosen to oppose the high ones: comparing low words first would reverse the
  // order.
  auto low = *UnguessableToken::Deserialize(1, 0xFFFFFFFFFFFFFFFFull);
  auto high = *UnguessableToken::Deserialize(2, 0);
  EXPECT_LT(low, high);  // High word compares first.
  EXPECT_GT(high, low);

  std::unordered_set<UnguessableToken, UnguessableTokenHash> set;
  for (int i = 0; i < 100; ++i)
    set.insert(UnguessableToken::Create());
  set.insert(low);
  set.insert(low);
  // The 100 random tokens plus low, which counts once although inserted twice.
  EXPECT_EQ(101u, set.size());
  // Names no hasher, so this goes through the std::hash specialization instead of
  // UnguessableTokenHash.
  EXPECT_EQ(1u, std::unordered_set<UnguessableToken>({high, high}).size());
}

TEST(TokenTest, StringForm) {
  // Both halves are one digit long, so lost padding or swapped words would show in the text.
  Token token(0xA, 0xB);
  EXPECT_EQ("000000000000000A000000000000000B", token.ToString());
  EXPECT_EQ(token, Token::FromString(token.ToString()));
  EXPECT_FALSE(Token::FromString("xyz").has_value());
  EXPECT_TRUE(Token().is_zero());
  EXPECT_FALSE(Token::CreateRandom().is_zero());
}

}  // namespace
}  // namespace base

#include "base/unguessable_token.h"

#include <ostream>

namespace base {

// static
UnguessableToken UnguessableToken::Create() {
  Token token;
  // A zero draw would read as "empty"; the odds are 2^-128 but the
  // invariant is cheap to keep.
  do {
    token = Token::CreateRandom();
  } while (token.is_zero());
  return UnguessableToken(token);
}

// static
const UnguessableToken& UnguessableToken::Null() {
  static constexpr UnguessableToken null_token;
  return null_token;
}

// static
std::optional<UnguessableToken> UnguessableToken::Deserialize(uint64_t high,
                                                              uint64_t low) {
  if (high == 0 && low == 0)
    return std::nullopt;
  return UnguessableToken(Token(high, low));
}

// static
std::optional<UnguessableToken> UnguessableToken::DeserializeFromString(
    std::string_view string_representation) {
  std::optional<Token> token = Token::FromString(string_representation);
  if (!token || token->is_zero())
    return std::nullopt;
  return UnguessableToken(*token);
}

bool operator==(const UnguessableToken& a, const UnguessableToken& b) {
  // Fold all differences together instead of stopping at the first one.
  volatile uint64_t diff =
      (a.token_.high() ^ b.token_.high()) | (a.token_.low() ^ b.token_.low());
  return diff == 0;
}

std::ostream& operator<<(std::ostream& out, const UnguessableToken& token) {
  return out << "(" << token.ToString() << ")";
}

}  // namespace base

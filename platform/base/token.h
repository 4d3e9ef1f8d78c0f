#ifndef BASE_TOKEN_H_
#define BASE_TOKEN_H_

#include <stdint.h>

#include <compare>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// A 128-bit value, typically random, usable as a map key. Not secret by
// itself; see UnguessableToken for capability-like identifiers.
class Token {
 public:
  // Zero token.
  constexpr Token() = default;
  constexpr Token(uint64_t high, uint64_t low) : words_{high, low} {}

  static Token CreateRandom();

  constexpr uint64_t high() const { return words_[0]; }
  constexpr uint64_t low() const { return words_[1]; }
  constexpr bool is_zero() const { return words_[0] == 0 && words_[1] == 0; }

  // 32 upper-case hex digits, high word first.
  std::string ToString() const;
  // Inverse of ToString (either case); nullopt for anything else.
  static std::optional<Token> FromString(std::string_view string);

  friend constexpr bool operator==(const Token&, const Token&) = default;
  friend constexpr std::strong_ordering operator<=>(const Token&,
                                                    const Token&) = default;

 private:
  uint64_t words_[2] = {0, 0};
};

struct TokenHash {
  size_t operator()(const Token& token) const;
};

std::ostream& operator<<(std::ostream& out, const Token& token);

}  // namespace base

#endif  // BASE_TOKEN_H_

#ifndef BASE_UNGUESSABLE_TOKEN_H_
#define BASE_UNGUESSABLE_TOKEN_H_

#include <stdint.h>

#include <compare>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/token.h"

namespace base {

// A 128-bit random identifier that is hard to guess, so holding one can act
// as a capability. Create() is the only way to mint a new one; the empty
// (default) token never compares equal to a created one. Equality is
// computed without early exit so comparisons do not leak how much of a
// guess matched.
class UnguessableToken {
 public:
  static UnguessableToken Create();
  static const UnguessableToken& Null();

  // Rebuilds a token received over IPC. An all-zero pair would be the
  // empty token, which is never a legitimate serialized value: nullopt.
  static std::optional<UnguessableToken> Deserialize(uint64_t high,
                                                     uint64_t low);
  // Inverse of ToString(); nullopt for malformed or all-zero input.
  static std::optional<UnguessableToken> DeserializeFromString(
      std::string_view string_representation);

  constexpr UnguessableToken() = default;

  uint64_t GetHighForSerialization() const { return token_.high(); }
  uint64_t GetLowForSerialization() const { return token_.low(); }

  bool is_empty() const { return token_.is_zero(); }
  explicit operator bool() const { return !is_empty(); }

  // 32 upper-case hex digits, high word first.
  std::string ToString() const { return token_.ToString(); }

  const Token& AsToken() const { return token_; }

  friend bool operator==(const UnguessableToken& a, const UnguessableToken& b);
  friend std::strong_ordering operator<=>(const UnguessableToken& a,
                                          const UnguessableToken& b) {
    return a.token_ <=> b.token_;
  }

 private:
  explicit constexpr UnguessableToken(const Token& token) : token_(token) {}

  Token token_;
};

struct UnguessableTokenHash {
  size_t operator()(const UnguessableToken& token) const {
    return TokenHash()(token.AsToken());
  }
};

std::ostream& operator<<(std::ostream& out, const UnguessableToken& token);

}  // namespace base

template <>
struct std::hash<base::UnguessableToken> {
  size_t operator()(const base::UnguessableToken& token) const {
    return base::UnguessableTokenHash()(token);
  }
};

#endif  // BASE_UNGUESSABLE_TOKEN_H_

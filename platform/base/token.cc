/*
 * Creates random 128-bit tokens, converts them to and from hex text with the high word first, and
 * hashes them for use as map keys.
 */
#include "base/token.h"

#include <inttypes.h>

#include <ostream>

#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/stringprintf.h"

namespace base {

// static
Token Token::CreateRandom() {
  uint64_t words[2];
  RandBytes(words, sizeof(words));
  return Token(words[0], words[1]);
}

std::string Token::ToString() const {
  // Zero padding keeps each word at 16 digits, giving the fixed length that FromString requires.
  return StringPrintf("%016" PRIX64 "%016" PRIX64, high(), low());
}

// static
std::optional<Token> Token::FromString(std::string_view string) {
  if (string.size() != 32)
    return std::nullopt;
  uint8_t bytes[16];
  if (!HexStringToSpan(string, bytes))
    return std::nullopt;
  uint64_t words[2] = {0, 0};
  // Bytes 0 to 7 build the high word, most significant first, whatever the machine's byte order:
  // bytes 01 02 give 0x0102.
  for (size_t i = 0; i < 16; ++i)
    words[i / 8] = (words[i / 8] << 8) | bytes[i];
  return Token(words[0], words[1]);
}

size_t TokenHash::operator()(const Token& token) const {
  // The words are usually random already; mix them so structured values
  // spread as well.
  uint64_t h = token.high() * 0x9E3779B97F4A7C15ull;
  h ^= token.low() + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h);
}

std::ostream& operator<<(std::ostream& out, const Token& token) {
  return out << token.ToString();
}

}  // namespace base

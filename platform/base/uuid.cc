/*
 * Turns UUIDs into 36-character lower-case text, from random bytes or from parsed input.
 * Generation fills 16 bytes, forces the version and variant bits and formats them; the four parse
 * functions share one template that checks the length first and then each position. Both paths end
 * in the private string constructor, which checks nothing, so its callers must pass text that is
 * already canonical. Hashing and streaming read that one string.
 */
#include "base/uuid.h"

#include <functional>
#include <ostream>

#include "base/rand_util.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"

namespace base {

namespace {

constexpr size_t kUuidLength = 36;

constexpr bool IsHyphenPosition(size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

// static
Uuid Uuid::GenerateRandomV4() {
  uint8_t bytes[16];
  RandBytes(bytes, sizeof(bytes));
  return FormatRandomDataAsV4(bytes);
}

// static
Uuid Uuid::FormatRandomDataAsV4(span<const uint8_t, 16> input) {
  uint8_t b[16];
  std::copy(input.begin(), input.end(), b);
  // The mask keeps the random low nibble: 0xFF becomes 0x4F and 0x00 becomes 0x40.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // Version 4.
  // 0xFF becomes 0xBF and 0x00 becomes 0x80, so the fourth group starts with 8, 9, a or b.
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // Variant 10xx.
  return Uuid(StringPrintf(
      "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
      b[12], b[13], b[14], b[15]));
}

// static
template <typename Char>
Uuid Uuid::ParseInternal(std::basic_string_view<Char> input,
                         bool strict_lowercase) {
  if (input.size() != kUuidLength)
    return Uuid();
  std::string lowercase;
  lowercase.reserve(kUuidLength);
  for (size_t i = 0; i < input.size(); ++i) {
    const Char c = input[i];
    if (IsHyphenPosition(i)) {
      if (c != '-')
        return Uuid();
    } else if (!IsHexDigit(c) || (strict_lowercase && IsAsciiUpper(c))) {
      return Uuid();
    }
    // The narrowing cast loses nothing for UTF-16 input, since only hyphens and hex digits get
    // this far.
    lowercase.push_back(static_cast<char>(ToLowerASCII(c)));
  }
  return Uuid(std::move(lowercase));
}

// static
Uuid Uuid::ParseCaseInsensitive(std::string_view input) {
  return ParseInternal(input, false);
}
// static
Uuid Uuid::ParseCaseInsensitive(std::u16string_view input) {
  return ParseInternal(input, false);
}
// static
Uuid Uuid::ParseLowercase(std::string_view input) {
  return ParseInternal(input, true);
}
// static
Uuid Uuid::ParseLowercase(std::u16string_view input) {
  return ParseInternal(input, true);
}

Uuid::Uuid() = default;
Uuid::Uuid(std::string lowercase) : lowercase_(std::move(lowercase)) {}
Uuid::Uuid(const Uuid&) = default;
Uuid& Uuid::operator=(const Uuid&) = default;
Uuid::Uuid(Uuid&&) noexcept = default;
Uuid& Uuid::operator=(Uuid&&) noexcept = default;
Uuid::~Uuid() = default;

size_t UuidHash::operator()(const Uuid& uuid) const {
  return std::hash<std::string>()(uuid.AsLowercaseString());
}

std::ostream& operator<<(std::ostream& out, const Uuid& uuid) {
  return out << uuid.AsLowercaseString();
}

}  // namespace base

#ifndef BASE_UUID_H_
#define BASE_UUID_H_

#include <stdint.h>

#include <compare>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/containers/span.h"

namespace base {

// A UUID in its canonical text form, 8-4-4-4-12 lower-case hex digits.
// Default-constructed and failed parses give an invalid Uuid whose string
// is empty.
class Uuid {
 public:
  // Random version 4 (RFC 4122 section 4.4): 122 random bits, version
  // nibble 4, variant bits 10.
  static Uuid GenerateRandomV4();

  // Formats 16 bytes as a v4 UUID, overwriting the version and variant
  // bits. Lets callers derive a UUID from bytes they already have.
  static Uuid FormatRandomDataAsV4(span<const uint8_t, 16> input);

  // Accept any 8-4-4-4-12 hex string regardless of version; anything else
  // gives an invalid Uuid. ParseLowercase also rejects upper-case digits.
  static Uuid ParseCaseInsensitive(std::string_view input);
  static Uuid ParseCaseInsensitive(std::u16string_view input);
  static Uuid ParseLowercase(std::string_view input);
  static Uuid ParseLowercase(std::u16string_view input);

  Uuid();
  Uuid(const Uuid&);
  Uuid& operator=(const Uuid&);
  Uuid(Uuid&&) noexcept;
  Uuid& operator=(Uuid&&) noexcept;
  ~Uuid();

  bool is_valid() const { return !lowercase_.empty(); }
  const std::string& AsLowercaseString() const { return lowercase_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend std::strong_ordering operator<=>(const Uuid&, const Uuid&) = default;

 private:
  explicit Uuid(std::string lowercase);

  template <typename Char>
  static Uuid ParseInternal(std::basic_string_view<Char> input,
                            bool strict_lowercase);

  std::string lowercase_;
};

struct UuidHash {
  size_t operator()(const Uuid& uuid) const;
};

std::ostream& operator<<(std::ostream& out, const Uuid& uuid);

}  // namespace base

#endif  // BASE_UUID_H_

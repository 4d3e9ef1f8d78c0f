#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Standard alphabet with '=' padding.
std::string Base64Encode(span<const uint8_t> input);
std::string Base64Encode(std::string_view input);
void Base64Encode(std::string_view input, std::string* output);
void Base64EncodeAppend(span<const uint8_t> input, std::string* output);

enum class Base64DecodePolicy {
  // RFC 4648: length a multiple of four, at most two '=' and only at the
  // end, nothing outside the alphabet (not even whitespace).
  kStrict,
  // The HTML "forgiving-base64" rules: ASCII whitespace anywhere is
  // skipped and padding may be left out, but padding that is present must
  // be right.
  kForgiving,
};

// On failure `output` is left untouched. Unused low bits of the last
// character are ignored, as RFC 4648 permits.
bool Base64Decode(std::string_view input,
                  std::string* output,
                  Base64DecodePolicy policy = Base64DecodePolicy::kStrict);
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view input);

// The URL- and filename-safe alphabet ('-' and '_' instead of '+' and '/').
enum class Base64UrlEncodePolicy {
  INCLUDE_PADDING,
  OMIT_PADDING,
};
void Base64UrlEncode(span<const uint8_t> input,
                     Base64UrlEncodePolicy policy,
                     std::string* output);
void Base64UrlEncode(std::string_view input,
                     Base64UrlEncodePolicy policy,
                     std::string* output);

enum class Base64UrlDecodePolicy {
  REQUIRE_PADDING,
  // Padding is optional, but must be correct when present.
  IGNORE_PADDING,
  DISALLOW_PADDING,
};
// Characters of the standard alphabet ('+', '/') are rejected. On failure
// `output` is left untouched.
bool Base64UrlDecode(std::string_view input,
                     Base64UrlDecodePolicy policy,
                     std::string* output);
std::optional<std::vector<uint8_t>> Base64UrlDecode(
    std::string_view input,
    Base64UrlDecodePolicy policy);

}  // namespace base

#endif  // BASE_BASE64_H_

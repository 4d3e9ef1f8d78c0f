/*
 * Converts between bytes and base64 text, in the standard and the URL alphabet. The public
 * functions choose an alphabet or table and a padding rule; EncodeImpl and DecodeImpl do the work.
 * Encoding appends to a string, while decoding fills a local buffer that reaches the caller only
 * on success. Forgiving decoding first copies the input without whitespace, so the decoder itself
 * never has to skip anything.
 */
#include "base/base64.h"

#include <array>

namespace base {

namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<int8_t, 256>;

// Inverts an alphabet at compile time: 'A' maps to 0 and the last character to 63. Everything else
// maps to -1, including '=', which is how padding in the middle of the data gets rejected.
constexpr DecodeTable MakeDecodeTable(const char* alphabet) {
  DecodeTable table{};
  // Zero would mean 'A', so the zero-initialized entries have to be overwritten before the
  // alphabet is filled in.
  for (auto& entry : table)
    entry = -1;
  for (int i = 0; i < 64; ++i)
    table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr DecodeTable kStandardTable = MakeDecodeTable(kStandardAlphabet);
constexpr DecodeTable kUrlTable = MakeDecodeTable(kUrlAlphabet);

// Turns each 3 bytes into 4 characters and appends them. One leftover byte gives 2 characters and
// two give 3, with '=' filling the group up to 4 if `pad` is set. `input` must not point into
// `*output`, which may reallocate.
void EncodeImpl(span<const uint8_t> input,
                const char* alphabet,
                bool pad,
                std::string* output) {
  // Rounds up to whole groups: 4 input bytes reserve (4 + 2) / 3 * 4 = 8 characters. Without
  // padding this is an upper bound.
  output->reserve(output->size() + (input.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= input.size(); i += 3) {
    // "foo" gives 0x666F6F, which splits into 25, 38, 61 and 47, or "Zm9v".
    uint32_t v = (input[i] << 16) | (input[i + 1] << 8) | input[i + 2];
    output->push_back(alphabet[(v >> 18) & 63]);
    output->push_back(alphabet[(v >> 12) & 63]);
    output->push_back(alphabet[(v >> 6) & 63]);
    output->push_back(alphabet[v & 63]);
  }
  const size_t rest = input.size() - i;
  if (rest == 0)
    return;
  // The absent bytes count as zero bits: "f" gives 0x660000, whose first two groups are 25 and 32,
  // or "Zg".
  uint32_t v = input[i] << 16;
  if (rest == 2)
    v |= input[i + 1] << 8;
  output->push_back(alphabet[(v >> 18) & 63]);
  output->push_back(alphabet[(v >> 12) & 63]);
  if (rest == 2)
    output->push_back(alphabet[(v >> 6) & 63]);
  if (pad)
    output->append(rest == 2 ? 1 : 2, '=');
}

enum class Padding { kRequired, kOptional, kDisallowed };

// Decodes `input` (no whitespace) into `out`, appending. Returns false on any
// violation; `out` may then hold partial data, so callers decode into a
// scratch buffer.
template <typename Out>
bool DecodeImpl(std::string_view input,
                const DecodeTable& table,
                Padding padding,
                Out* out) {
  size_t pad = 0;
  while (pad < input.size() && input[input.size() - 1 - pad] == '=')
    ++pad;
  if (pad > 2)
    return false;
  // Padding that is present must complete the last group, even when it is optional: "Zm9vYg=" has
  // 7 characters and fails.
  if (pad > 0 && (padding == Padding::kDisallowed || input.size() % 4 != 0))
    return false;
  if (padding == Padding::kRequired && input.size() % 4 != 0)
    return false;
  std::string_view data = input.substr(0, input.size() - pad);
  // A single character left over carries 6 bits, too few for a byte. This catches unpadded input
  // such as "Zm9vY".
  if (data.size() % 4 == 1)
    return false;

  out->reserve(data.size() / 4 * 3 + 2);
  uint32_t accumulator = 0;
  int bits = 0;
  for (char c : data) {
    int8_t value = table[static_cast<uint8_t>(c)];
    if (value < 0)
      return false;
    // Bits already written out move up and finally drop off the unsigned value, which is harmless
    // because only the low bits are read. `bits` runs through 6, 12, 10 and 8 in each group,
    // leaving 0, 4, 2 and 0 after output.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(
          static_cast<typename Out::value_type>((accumulator >> bits) & 0xFF));
    }
  }
  return true;
}

bool IsForgivingWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

std::string Base64Encode(span<const uint8_t> input) {
  std::string output;
  EncodeImpl(input, kStandardAlphabet, true, &output);
  return output;
}

std::string Base64Encode(std::string_view input) {
  return Base64Encode(as_byte_span(input));
}

// The result is built separately and then assigned, so `input` may view `*output` itself.
void Base64Encode(std::string_view input, std::string* output) {
  *output = Base64Encode(input);
}

void Base64EncodeAppend(span<const uint8_t> input, std::string* output) {
  EncodeImpl(input, kStandardAlphabet, true, output);
}

bool Base64Decode(std::string_view input,
                  std::string* output,
                  Base64DecodePolicy policy) {
  std::string decoded;
  if (policy == Base64DecodePolicy::kForgiving) {
    std::string compact;
    compact.reserve(input.size());
    for (char c : input) {
      if (!IsForgivingWhitespace(c))
        compact.push_back(c);
    }
    if (!DecodeImpl(compact, kStandardTable, Padding::kOptional, &decoded))
      return false;
  } else if (!DecodeImpl(input, kStandardTable, Padding::kRequired, &decoded)) {
    return false;
  }
  output->swap(decoded);
  return true;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view input) {
  std::vector<uint8_t> decoded;
  if (!DecodeImpl(input, kStandardTable, Padding::kRequired, &decoded))
    return std::nullopt;
  return decoded;
}

// Replaces the old contents of `output`. They are cleared before `input` is read, so `input` must
// not view the same string.
void Base64UrlEncode(span<const uint8_t> input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  output->clear();
  EncodeImpl(input, kUrlAlphabet,
             policy == Base64UrlEncodePolicy::INCLUDE_PADDING, output);
}

void Base64UrlEncode(std::string_view input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  Base64UrlEncode(as_byte_span(input), policy, output);
}

namespace {

Padding UrlPadding(Base64UrlDecodePolicy policy) {
  switch (policy) {
    case Base64UrlDecodePolicy::REQUIRE_PADDING:
      return Padding::kRequired;
    case Base64UrlDecodePolicy::IGNORE_PADDING:
      return Padding::kOptional;
    case Base64UrlDecodePolicy::DISALLOW_PADDING:
      return Padding::kDisallowed;
  }
  // Reached only for a value that is none of the enumerators.
  return Padding::kRequired;
}

}  // namespace

bool Base64UrlDecode(std::string_view input,
                     Base64UrlDecodePolicy policy,
                     std::string* output) {
  std::string decoded;
  if (!DecodeImpl(input, kUrlTable, UrlPadding(policy), &decoded))
    return false;
  output->swap(decoded);
  return true;
}

std::optional<std::vector<uint8_t>> Base64UrlDecode(
    std::string_view input,
    Base64UrlDecodePolicy policy) {
  std::vector<uint8_t> decoded;
  if (!DecodeImpl(input, kUrlTable, UrlPadding(policy), &decoded))
    return std::nullopt;
  return decoded;
}

}  // namespace base

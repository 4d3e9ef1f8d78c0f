/*
 * Creates the UTF-8 encoder and decoder objects and turns bytes into valid UTF-8 text. Decode
 * joins the bytes kept in pending_ with the new ones, skips a byte order mark, then checks one
 * sequence at a time. Between streaming calls, pending_ and bom_seen_ carry the state.
 */
#include "blink/renderer/core/encoding/text_codec.h"

#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

scoped_refptr<TextEncoder> TextEncoder::Create() {
  return scoped_refptr<TextEncoder>(new TextEncoder());
}

TextDecoder::TextDecoder(bool fatal, bool ignore_bom)
    : fatal_(fatal), ignore_bom_(ignore_bom) {}

scoped_refptr<TextDecoder> TextDecoder::Create(
    const std::string& label, const TextDecoderOptions& options,
    ExceptionState& es) {
  // Labels match without regard to case or surrounding whitespace, so " UTF-8 " is accepted.
  std::string l = AsciiLower(StripAsciiWhitespace(label));
  if (l != "utf-8" && l != "utf8" && l != "unicode-1-1-utf-8" &&
      l != "unicode11utf8" && l != "unicode20utf8" && l != "x-unicode20utf8") {
    es.ThrowRangeError("The encoding label provided ('" + label +
                       "') is invalid.");
    return nullptr;
  }
  return scoped_refptr<TextDecoder>(
      new TextDecoder(options.fatal, options.ignore_bom));
}

std::string TextDecoder::Decode(const uint8_t* data, size_t size, bool stream,
                                ExceptionState& es) {
  std::vector<uint8_t> bytes = std::move(pending_);
  pending_.clear();
  bytes.insert(bytes.end(), data, data + size);
  std::string out;
  size_t i = 0;
  // A mark split between streaming calls is still found: EF BB waits in pending_ until BF arrives.
  if (!bom_seen_ && !ignore_bom_ && bytes.size() >= 3 && bytes[0] == 0xEF &&
      bytes[1] == 0xBB && bytes[2] == 0xBF)
    i = 3;
  if (!bom_seen_ && (bytes.size() >= 3 || !stream))
    bom_seen_ = true;
  // Returns false once it has thrown; the callers then drop the text decoded so far.
  auto fail = [&]() {
    if (fatal_) {
      es.ThrowTypeError("The encoded data was not valid.");
      return false;
    }
    AppendUtf8(out, 0xFFFD);
    return true;
  };
  while (i < bytes.size()) {
    uint8_t c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int need;
    uint32_t cp;
    // Narrower bounds for the first continuation byte rule out overlong forms (E0, F0), surrogates
    // (ED) and values above U+10FFFF (F4).
    uint8_t lower = 0x80, upper = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      if (c == 0xE0) lower = 0xA0;
      if (c == 0xED) upper = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) lower = 0x90;
      if (c == 0xF4) upper = 0x8F;
    } else {
      ++i;
      if (!fail())
        return std::string();
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    bool bad = false;
    while (got < need) {
      if (j >= bytes.size())
        break;
      uint8_t b = bytes[j];
      if (b < lower || b > upper) {
        bad = true;
        break;
      }
      lower = 0x80;
      upper = 0xBF;
      // E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
      cp = (cp << 6) | (b & 0x3F);
      ++j;
      ++got;
    }
    if (!bad && got < need) {
      // Truncated at the end.
      if (stream) {
        pending_.assign(bytes.begin() + static_cast<long>(i), bytes.end());
        return out;
      }
      i = j;
      if (!fail())
        return std::string();
      continue;
    }
    if (bad) {
      // The offending byte is not consumed: E2 82 41 gives U+FFFD, then "A".
      i = j;
      if (!fail())
        return std::string();
      continue;
    }
    AppendUtf8(out, cp);
    i = j;
  }
  // The stream ends here, so the next call looks for a mark again.
  if (!stream)
    bom_seen_ = false;
  return out;
}

}  // namespace blink

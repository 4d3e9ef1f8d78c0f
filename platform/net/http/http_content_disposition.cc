/*
 * Parses a Content-Disposition header into a type and a file name in UTF-8. The constructor reads
 * the type, then walks the parameters with one position that ReadValue advances past each value.
 * An extended "filename*" goes through DecodeExtValue and wins over a plain "filename" wherever
 * the two stand in the header.
 */
#include "net/http/http_content_disposition.h"

#include <optional>

#include "base/strings/escape.h"
#include "base/strings/string_util.h"

namespace net {

namespace {

std::string Latin1ToUTF8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Code points 0x80 to 0xFF take two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The value of a parameter: a quoted string (with its escapes undone) or a
// token, up to the next ';'. `pos` moves past it.
std::string ReadValue(std::string_view header, size_t* pos) {
  size_t i = *pos;
  std::string value;
  if (i < header.size() && header[i] == '"') {
    ++i;
    while (i < header.size() && header[i] != '"') {
      // The backslash is skipped and the next character taken literally, so an escaped quote does
      // not end the string. A missing closing quote makes the value run to the end of the header.
      if (header[i] == '\\' && i + 1 < header.size()) ++i;
      value.push_back(header[i++]);
    }
    if (i < header.size()) ++i;
    while (i < header.size() && header[i] != ';') ++i;
  } else {
    const size_t end = header.find(';', i);
    value = std::string(base::TrimWhitespaceASCII(
        header.substr(i, end == std::string_view::npos ? std::string_view::npos
                                                       : end - i),
        base::TRIM_ALL));
    i = end == std::string_view::npos ? header.size() : end;
  }
  *pos = i;
  return value;
}

// charset'language'value, RFC 5987.
std::optional<std::string> DecodeExtValue(std::string_view value) {
  const size_t first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  // The language between the two quotes may be empty and is ignored, as in "utf-8''a%20b", which
  // gives "a b".
  const size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string charset =
      base::ToLowerASCII(value.substr(0, first));
  std::string_view encoded = value.substr(second + 1);
  for (char c : encoded) {
    // Only attribute characters and escapes belong in the value.
    if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == ';')
      return std::nullopt;
  }
  const std::string raw = base::UnescapeBinaryURLComponent(encoded);
  if (charset == "utf-8") {
    // Escapes can spell any bytes, so the result is checked after decoding, not before.
    if (!base::IsStringUTF8(raw)) return std::nullopt;
    return raw;
  }
  if (charset == "iso-8859-1" || charset == "us-ascii")
    return Latin1ToUTF8(raw);
  return std::nullopt;
}

}  // namespace

HttpContentDisposition::HttpContentDisposition(std::string_view header) {
  size_t pos = header.find(';');
  const std::string_view type = base::TrimWhitespaceASCII(
      header.substr(0, pos), base::TRIM_ALL);
  // An unknown type is treated as an attachment (RFC 6266 4.2), except for
  // an empty header.
  if (base::EqualsCaseInsensitiveASCII(type, "attachment") ||
      (!type.empty() && !base::EqualsCaseInsensitiveASCII(type, "inline") &&
       type.find('=') == std::string_view::npos)) {
    type_ = ATTACHMENT;
  }
  std::optional<std::string> ext_name;
  std::optional<std::string> plain_name;
  // Without a type the header is all parameters.
  if (type.find('=') != std::string_view::npos)
    pos = 0;
  else if (pos != std::string_view::npos)
    ++pos;
  while (pos != std::string_view::npos && pos < header.size()) {
    while (pos < header.size() && base::IsAsciiWhitespace(header[pos])) ++pos;
    const size_t eq = header.find('=', pos);
    const size_t semi = header.find(';', pos);
    // This parameter has no '=' of its own: in "attachment; foo; filename=x" the next '=' lies
    // beyond the ';' after "foo", so "foo" is skipped.
    if (eq == std::string_view::npos ||
        (semi != std::string_view::npos && semi < eq)) {
      pos = semi == std::string_view::npos ? semi : semi + 1;
      continue;
    }
    const std::string name = base::ToLowerASCII(base::TrimWhitespaceASCII(
        header.substr(pos, eq - pos), base::TRIM_ALL));
    pos = eq + 1;
    while (pos < header.size() && base::IsAsciiWhitespace(header[pos])) ++pos;
    const std::string value = ReadValue(header, &pos);
    // The first value that decodes is kept. A failed decode leaves `ext_name` unset, so a later
    // "filename*" can still fill it, and otherwise the plain name is used.
    if (name == "filename*" && !ext_name) {
      ext_name = DecodeExtValue(value);
    } else if (name == "filename" && !plain_name) {
      // Servers often send raw UTF-8 or percent-encoded UTF-8 here.
      std::string decoded = base::UnescapeBinaryURLComponent(value);
      // If unescaping gives bytes that are not UTF-8, the percent signs are kept as literal text:
      // "a%E9" stays "a%E9". Raw bytes that are not UTF-8 either are then read as Latin-1.
      if (!base::IsStringUTF8(decoded)) decoded = value;
      plain_name = base::IsStringUTF8(decoded) ? decoded : Latin1ToUTF8(decoded);
    }
    if (pos >= header.size()) break;
    pos = header.find(';', pos);
    if (pos != std::string_view::npos) ++pos;
  }
  // An extended name that decodes to nothing does not hide a plain one.
  if (ext_name && !ext_name->empty())
    filename_ = *ext_name;
  else if (plain_name)
    filename_ = *plain_name;
}

}  // namespace net

/*
 * Splits a data: URL into its MIME type, charset and decoded bytes. Parse() puts the text after
 * the scheme together again and cuts it at a comma: the part before it is a list of parameters
 * separated by semicolons, the part after it is the payload, which is percent-decoded and then, if
 * a parameter says so, base64-decoded.
 */
#include "net/base/data_url.h"

#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/strings/escape.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "url/gurl.h"

namespace net {

namespace {

std::string_view TrimSpaces(std::string_view text) {
  return base::TrimWhitespaceASCII(text, base::TRIM_ALL);
}

// type "/" subtype, each a run of token characters.
bool IsValidMimeType(std::string_view mime_type) {
  // Finds the first slash only; a second one is refused below, as '/' is among the forbidden
  // characters.
  const size_t slash = mime_type.find('/');
  if (slash == std::string_view::npos || slash == 0 ||
      slash + 1 == mime_type.size()) {
    return false;
  }
  for (size_t i = 0; i < mime_type.size(); ++i) {
    const char c = mime_type[i];
    if (i == slash)
      continue;
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, and
    // so below ' ', or above 0x7F.
    if (c <= ' ' || c >= 0x7F || std::string_view("()<>@,;:\\\"/[]?=").find(c) !=
                                     std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

// static
bool DataURL::Parse(const GURL& url,
                    std::string* mime_type,
                    std::string* charset,
                    std::string* data) {
  if (!url.is_valid() || !url.SchemeIs("data"))
    return false;
  // Everything after "data:" but the fragment.
  std::string content(url.path_piece());
  // The URL parser cuts at '?', which is ordinary content here: "data:,a?b" has the path ",a" and
  // the query "b", joined again to ",a?b".
  if (url.has_query()) {
    content += '?';
    content += url.query_piece();
  }
  // Only the first comma separates; in "data:,a,b" the payload is "a,b".
  const size_t comma = content.find(',');
  if (comma == std::string::npos)
    return false;

  const std::vector<std::string_view> params = base::SplitStringPiece(
      std::string_view(content).substr(0, comma), ";", base::KEEP_WHITESPACE,
      base::SPLIT_WANT_ALL);
  // "data:,..." has no parameters at all (an empty list, not one empty
  // entry).
  std::string type =
      params.empty() ? std::string() : base::ToLowerASCII(TrimSpaces(params[0]));
  bool base64 = false;
  charset->clear();
  // Entry 0 is the type. The others may come in any order, unknown ones are skipped, and the last
  // charset wins.
  for (size_t i = 1; i < params.size(); ++i) {
    const std::string_view param = TrimSpaces(params[i]);
    if (base::EqualsCaseInsensitiveASCII(param, "base64")) {
      base64 = true;
    } else if (base::StartsWith(param, "charset=",
                                base::CompareCase::INSENSITIVE_ASCII)) {
      *charset = std::string(TrimSpaces(param.substr(8)));
    }
  }
  // A missing or malformed type falls back to text/plain, but a charset that was given is kept:
  // "data:;charset=utf-8,x" yields text/plain with utf-8.
  if (!IsValidMimeType(type)) {
    type = "text/plain";
    if (charset->empty())
      *charset = "US-ASCII";
  }
  *mime_type = type;

  const std::string_view encoded = std::string_view(content).substr(comma + 1);
  // Percent-decoding comes first because base64 characters may be escaped themselves, such as
  // "%3D" for '='.
  std::string decoded = base::UnescapeBinaryURLComponent(encoded);
  if (!base64) {
    *data = std::move(decoded);
    return true;
  }
  // If this fails, mime_type and charset have already been written, so callers must go by the
  // return value.
  return base::Base64Decode(decoded, data,
                            base::Base64DecodePolicy::kForgiving);
}

}  // namespace net

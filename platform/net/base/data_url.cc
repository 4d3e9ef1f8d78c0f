#include "net/base/data_url.h"

#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/strings/escape.h"
#include "base/strings/string_util.h"

namespace net {

namespace {

std::string_view Trim(std::string_view text) {
  const char* kWhitespace = " \t\n\r\f";
  const size_t begin = text.find_first_not_of(kWhitespace);
  if (begin == std::string_view::npos)
    return {};
  const size_t end = text.find_last_not_of(kWhitespace);
  return text.substr(begin, end - begin + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos
                                           ? std::string_view::npos
                                           : at - start));
    if (at == std::string_view::npos)
      return parts;
    start = at + 1;
  }
}

bool IsMimeType(std::string_view type) {
  const size_t slash = type.find('/');
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == type.size())
    return false;
  for (char c : type) {
    if (c == ' ' || c == '\t' || c == ';' || c == ',' || c == '"')
      return false;
  }
  return type.find('/', slash + 1) == std::string_view::npos;
}

}  // namespace

// static
bool DataURL::Parse(const GURL& url,
                    std::string* mime_type,
                    std::string* charset,
                    std::string* data) {
  if (!url.is_valid() || !url.SchemeIs("data"))
    return false;
  std::string_view spec = url.spec();
  spec.remove_prefix(std::string_view("data:").size());
  if (const size_t hash = spec.find('#'); hash != std::string_view::npos)
    spec = spec.substr(0, hash);
  const size_t comma = spec.find(',');
  if (comma == std::string_view::npos)
    return false;

  std::vector<std::string_view> params = Split(spec.substr(0, comma), ';');
  bool base64 = false;
  if (params.size() > 1 &&
      base::EqualsCaseInsensitiveASCII(Trim(params.back()), "base64")) {
    base64 = true;
    params.pop_back();
  }
  const std::string_view type = Trim(params[0]);
  mime_type->clear();
  charset->clear();
  if (IsMimeType(type))
    *mime_type = base::ToLowerASCII(type);
  for (size_t i = 1; i < params.size(); ++i) {
    const std::string_view param = Trim(params[i]);
    const size_t equals = param.find('=');
    if (equals == std::string_view::npos)
      continue;
    if (base::EqualsCaseInsensitiveASCII(Trim(param.substr(0, equals)),
                                         "charset")) {
      *charset = base::ToLowerASCII(Trim(param.substr(equals + 1)));
    }
  }
  if (mime_type->empty()) {
    *mime_type = "text/plain";
    if (charset->empty())
      *charset = "US-ASCII";
  }

  std::string body = base::UnescapeBinaryURLComponent(spec.substr(comma + 1));
  if (!base64) {
    *data = std::move(body);
    return true;
  }
  return base::Base64Decode(body, data, base::Base64DecodePolicy::kForgiving);
}

}  // namespace net

/*
 * Keeps request headers in a vector, which preserves their order, and looks names up by a linear
 * search that ignores ASCII case. The reads and changes by name go through Find, and SetHeader
 * appends only when Find has no match, which keeps names unique.
 */
#include "net/http/http_request_headers.h"

#include <algorithm>

#include "base/strings/string_util.h"

namespace net {

HttpRequestHeaders::HttpRequestHeaders() = default;
HttpRequestHeaders::HttpRequestHeaders(const HttpRequestHeaders&) = default;
HttpRequestHeaders::HttpRequestHeaders(HttpRequestHeaders&&) = default;
HttpRequestHeaders& HttpRequestHeaders::operator=(const HttpRequestHeaders&) =
    default;
HttpRequestHeaders& HttpRequestHeaders::operator=(HttpRequestHeaders&&) =
    default;
HttpRequestHeaders::~HttpRequestHeaders() = default;

HttpRequestHeaders::HeaderVector::iterator HttpRequestHeaders::Find(
    std::string_view key) {
  return std::find_if(headers_.begin(), headers_.end(), [key](const auto& h) {
    return base::EqualsCaseInsensitiveASCII(h.key, key);
  });
}

HttpRequestHeaders::HeaderVector::const_iterator HttpRequestHeaders::Find(
    std::string_view key) const {
  return std::find_if(headers_.begin(), headers_.end(), [key](const auto& h) {
    return base::EqualsCaseInsensitiveASCII(h.key, key);
  });
}

bool HttpRequestHeaders::HasHeader(std::string_view key) const {
  return Find(key) != headers_.end();
}

// Returns a copy, and nullopt for a missing name, so a header with an empty value can be told
// apart from none.
std::optional<std::string> HttpRequestHeaders::GetHeader(
    std::string_view key) const {
  auto it = Find(key);
  if (it == headers_.end())
    return std::nullopt;
  return it->value;
}

void HttpRequestHeaders::SetHeader(std::string_view key,
                                   std::string_view value) {
  auto it = Find(key);
  if (it != headers_.end()) {
    // Only the value changes; position and spelling of the name stay.
    it->value = std::string(value);
    return;
  }
  headers_.push_back({std::string(key), std::string(value)});
}

void HttpRequestHeaders::RemoveHeader(std::string_view key) {
  auto it = Find(key);
  // Erasing one entry is enough because names are unique.
  if (it != headers_.end())
    headers_.erase(it);
}

// Stricter than lookup: order and the case of names count, so "Accept" and "accept" differ here.
// Passing both end iterators makes lists of different length unequal.
bool operator==(const HttpRequestHeaders& a, const HttpRequestHeaders& b) {
  return std::equal(a.headers_.begin(), a.headers_.end(), b.headers_.begin(),
                    b.headers_.end(), [](const auto& x, const auto& y) {
                      return x.key == y.key && x.value == y.value;
                    });
}

}  // namespace net

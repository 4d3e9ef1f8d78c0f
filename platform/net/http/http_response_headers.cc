/*
 * Stores the status line as text and the header lines as a vector of pairs, so repeated names and
 * their order survive. Lookups scan the lines and ignore ASCII case in names; the status code is
 * parsed anew on each call.
 */
#include "net/http/http_response_headers.h"

#include <algorithm>

#include "base/strings/string_util.h"

namespace net {

HttpResponseHeaders::HttpResponseHeaders(std::string status_line)
    : status_line_(std::move(status_line)) {}

HttpResponseHeaders::~HttpResponseHeaders() = default;

// For "HTTP/1.1 404 Nope" the first space is at index 8, and the digits from index 9 build 4, 40,
// 404. A missing space or fewer than three digits gives 0.
int HttpResponseHeaders::response_code() const {
  size_t space = status_line_.find(' ');
  if (space == std::string::npos)
    return 0;
  int code = 0;
  size_t i = space + 1;
  size_t digits = 0;
  for (; i < status_line_.size() && digits < 3; ++i, ++digits) {
    char c = status_line_[i];
    if (c < '0' || c > '9')
      break;
    code = code * 10 + (c - '0');
  }
  return digits == 3 ? code : 0;
}

void HttpResponseHeaders::AddHeader(std::string_view name,
                                    std::string_view value) {
  lines_.emplace_back(std::string(name), std::string(value));
}

void HttpResponseHeaders::RemoveHeader(std::string_view name) {
  std::erase_if(lines_, [name](const auto& line) {
    return base::EqualsCaseInsensitiveASCII(line.first, name);
  });
}

void HttpResponseHeaders::SetHeader(std::string_view name,
                                    std::string_view value) {
  // Removal has to come first, or it would also delete the new line.
  RemoveHeader(name);
  AddHeader(name, value);
}

bool HttpResponseHeaders::HasHeader(std::string_view name) const {
  return std::any_of(lines_.begin(), lines_.end(), [name](const auto& line) {
    return base::EqualsCaseInsensitiveASCII(line.first, name);
  });
}

std::vector<std::string> HttpResponseHeaders::GetHeaderValues(
    std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [line_name, value] : lines_) {
    if (base::EqualsCaseInsensitiveASCII(line_name, name))
      values.push_back(value);
  }
  return values;
}

// The cursor is a plain index into the lines, so removing lines during a walk shifts what it
// points to. At the end, all three outputs stay untouched.
bool HttpResponseHeaders::EnumerateHeaderLines(size_t* iter,
                                               std::string* name,
                                               std::string* value) const {
  if (*iter >= lines_.size())
    return false;
  *name = lines_[*iter].first;
  *value = lines_[*iter].second;
  ++*iter;
  return true;
}

}  // namespace net

#ifndef NET_HTTP_HTTP_RESPONSE_HEADERS_H_
#define NET_HTTP_HTTP_RESPONSE_HEADERS_H_

#include <stddef.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/memory/ref_counted.h"

namespace net {

// The status line and header lines of a response, in the order received.
// A name may appear on several lines; names keep the case they were given
// in and compare case-insensitively.
class HttpResponseHeaders
    : public base::RefCountedThreadSafe<HttpResponseHeaders> {
 public:
  // `status_line` as "HTTP/1.1 200 OK"; without header lines.
  explicit HttpResponseHeaders(std::string status_line = "HTTP/1.1 200 OK");
  HttpResponseHeaders(const HttpResponseHeaders&) = delete;
  HttpResponseHeaders& operator=(const HttpResponseHeaders&) = delete;

  // The status line as given ("HTTP/1.1 200 OK").
  const std::string& GetStatusLine() const { return status_line_; }
  // The number after the version in the status line; 0 when there is none.
  int response_code() const;

  // Appends a line after the existing ones (an existing name stays).
  void AddHeader(std::string_view name, std::string_view value);
  // Removes every line of that name.
  void RemoveHeader(std::string_view name);
  // Replaces every line of that name by one line at the end.
  void SetHeader(std::string_view name, std::string_view value);

  bool HasHeader(std::string_view name) const;
  // The values of the lines of that name, in order.
  std::vector<std::string> GetHeaderValues(std::string_view name) const;

  // Walks the lines in order: start with *iter = 0; false after the last.
  bool EnumerateHeaderLines(size_t* iter,
                            std::string* name,
                            std::string* value) const;

  const std::vector<std::pair<std::string, std::string>>& lines() const {
    return lines_;
  }

 private:
  friend class base::RefCountedThreadSafe<HttpResponseHeaders>;
  ~HttpResponseHeaders();

  std::string status_line_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_RESPONSE_HEADERS_H_

#ifndef NET_HTTP_HTTP_REQUEST_HEADERS_H_
#define NET_HTTP_HTTP_REQUEST_HEADERS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The headers of a request: one value per name, in the order first set.
// Names compare case-insensitively; a set on an existing name replaces its
// value in place and keeps the name as first written.
class HttpRequestHeaders {
 public:
  struct HeaderKeyValuePair {
    std::string key;
    std::string value;
  };
  using HeaderVector = std::vector<HeaderKeyValuePair>;

  HttpRequestHeaders();
  HttpRequestHeaders(const HttpRequestHeaders&);
  HttpRequestHeaders(HttpRequestHeaders&&);
  HttpRequestHeaders& operator=(const HttpRequestHeaders&);
  HttpRequestHeaders& operator=(HttpRequestHeaders&&);
  ~HttpRequestHeaders();

  bool IsEmpty() const { return headers_.empty(); }
  bool HasHeader(std::string_view key) const;
  std::optional<std::string> GetHeader(std::string_view key) const;
  void SetHeader(std::string_view key, std::string_view value);
  void RemoveHeader(std::string_view key);
  void Clear() { headers_.clear(); }

  const HeaderVector& GetHeaderVector() const { return headers_; }

  friend bool operator==(const HttpRequestHeaders& a,
                         const HttpRequestHeaders& b);

 private:
  HeaderVector::iterator Find(std::string_view key);
  HeaderVector::const_iterator Find(std::string_view key) const;

  HeaderVector headers_;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_REQUEST_HEADERS_H_

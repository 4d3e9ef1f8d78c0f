#ifndef NET_HTTP_HTTP_POST_H_
#define NET_HTTP_HTTP_POST_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time/time.h"

// A small blocking HTTP/1.1 client for servers on this machine (there is
// no network stack to speak to others): what the crash uploader needs.
namespace net {

// Where a POST goes: a loopback host as written (without brackets), its
// port, and the path with the query (at least "/").
struct HttpPostTarget {
  std::string host;
  uint16_t port = 80;
  std::string path;
};

struct HttpResponse {
  int status_code = 0;
  std::string body;
};

// One blocking HTTP/1.1 POST with "Connection: close"; refused unless the
// target's host is a loopback address or "localhost". Connecting, each send and
// each receive are bounded by `timeout`; the response is read to the end of the
// connection (Content-Length and chunked bodies are understood). False with
// `error` set when no complete response arrives.
bool HttpPost(const HttpPostTarget& target,
              const std::vector<std::pair<std::string, std::string>>& headers,
              std::string_view body,
              base::TimeDelta timeout,
              HttpResponse* response,
              std::string* error);

}  // namespace net

#endif  // NET_HTTP_HTTP_POST_H_

#ifndef CRASH_HTTP_POST_H_
#define CRASH_HTTP_POST_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time/time.h"
#include "crash/crash_upload.h"

namespace crash_reporter::internal {

struct HttpResponse {
  int status_code = 0;
  std::string body;
};

// One blocking HTTP/1.1 POST with "Connection: close". `target` must have
// passed CheckUploadUrl(). Connecting, each send and each receive are
// bounded by `timeout`; the response is read to the end of the connection
// (Content-Length and chunked bodies are understood). False with `error`
// set when no complete response arrives.
bool HttpPost(const UploadTarget& target,
              const std::vector<std::pair<std::string, std::string>>& headers,
              std::string_view body,
              base::TimeDelta timeout,
              HttpResponse* response,
              std::string* error);

}  // namespace crash_reporter::internal

#endif  // CRASH_HTTP_POST_H_

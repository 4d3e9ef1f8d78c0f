#ifndef BLINK_PUBLIC_COMMON_STORAGE_CACHED_RESPONSE_H_
#define BLINK_PUBLIC_COMMON_STORAGE_CACHED_RESPONSE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace blink {

// A response as the Cache API keeps it, with its request's URL; the same
// record in the page and in the browser's store.
struct CachedResponseData {
  std::string request_url;
  // Where the response came from (empty for a constructed one).
  std::string url;
  uint16_t status = 200;
  std::string status_text;
  std::string type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_STORAGE_CACHED_RESPONSE_H_

#ifndef NET_BASE_DATA_URL_H_
#define NET_BASE_DATA_URL_H_

#include <string>

#include "url/gurl.h"

namespace net {

class DataURL {
 public:
  // Reads a data: URL ("data:[type/subtype][;param=value...][;base64],body",
  // the fragment not included): the lower-case MIME type ("text/plain"
  // when missing or malformed), the charset parameter (lower case; "US-ASCII"
  // for the default type, else empty when not given) and the decoded body
  // (percent escapes decoded, then base64 with ASCII whitespace allowed).
  // False for a URL of another scheme, without a comma, or whose base64
  // body does not decode; the outputs are then unspecified.
  static bool Parse(const GURL& url,
                    std::string* mime_type,
                    std::string* charset,
                    std::string* data);
};

}  // namespace net

#endif  // NET_BASE_DATA_URL_H_

#ifndef NET_BASE_DATA_URL_H_
#define NET_BASE_DATA_URL_H_

#include <string>

class GURL;

namespace net {

// "data:" URLs (RFC 2397): data:[<mediatype>][;base64],<data>.
class DataURL {
 public:
  DataURL() = delete;

  // On success `mime_type` is the media type in lower case ("text/plain"
  // when none or a malformed one is given), `charset` the charset
  // parameter ("US-ASCII" when the media type is defaulted, else possibly
  // empty) and `data` the percent-decoded bytes, base64-decoded when marked
  // so (whitespace skipped, padding optional). False for a URL that is not
  // a valid data URL (no comma, bad base64); the outputs are then
  // unspecified. The fragment is not part of the data.
  static bool Parse(const GURL& url,
                    std::string* mime_type,
                    std::string* charset,
                    std::string* data);
};

}  // namespace net

#endif  // NET_BASE_DATA_URL_H_

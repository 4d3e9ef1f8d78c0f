#ifndef NET_HTTP_HTTP_UTIL_H_
#define NET_HTTP_HTTP_UTIL_H_

#include <string_view>
#include <vector>

#include "net/http/http_byte_range.h"

namespace net {

class HttpUtil {
 public:
  // Reads the value of a "Range" header ("bytes=0-9, 20-, -5"; the unit
  // without case, spaces around the parts allowed) into its ranges. False
  // for another unit, an empty list, or a part that is not a range; the
  // ranges are not checked against each other or a size (see
  // HttpByteRange::ComputeBounds).
  static bool ParseRangeHeader(std::string_view header,
                               std::vector<HttpByteRange>* ranges);
};

}  // namespace net

#endif  // NET_HTTP_HTTP_UTIL_H_

#ifndef NET_BASE_NET_ERRORS_H_
#define NET_BASE_NET_ERRORS_H_

#include <string>

// Network error codes. The numbers are the ones applications see in error
// texts and `errorCode` fields, so they never change: 0 is OK, negative
// values are errors, grouped by hundreds (system, connection, certificate,
// HTTP, cache, ...).

namespace net {

enum Error {
  OK = 0,
#define NET_ERROR(label, value) ERR_##label = value,
#include "net/base/net_error_list.h"
#undef NET_ERROR
};

// "net::" followed by the short name: "net::OK", "net::ERR_FAILED". A code
// not in the table gives "net::ERR_UNKNOWN_" and its number, so that the
// text still says which code it was.
std::string ErrorToString(int error);
// The name without the prefix: "OK", "ERR_FAILED".
std::string ErrorToShortString(int error);

}  // namespace net

#endif  // NET_BASE_NET_ERRORS_H_

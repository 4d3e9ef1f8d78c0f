/*
 * Turns error codes into names through a switch whose cases are generated from the error list;
 * unlisted codes show their number.
 */
#include "net/base/net_errors.h"

namespace net {

std::string ErrorToShortString(int error) {
  switch (error) {
    case OK:
      return "OK";
#define NET_ERROR(label, value) \
  case ERR_##label:             \
    return "ERR_" #label;
#include "net/base/net_error_list.h"
#undef NET_ERROR
  }
  return "ERR_UNKNOWN_" + std::to_string(error);
}

std::string ErrorToString(int error) {
  return "net::" + ErrorToShortString(error);
}

}  // namespace net

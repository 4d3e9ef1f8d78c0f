#ifndef UI_BASE_X_XCB_REPLY_H_
#define UI_BASE_X_XCB_REPLY_H_

#include <stdlib.h>
#include <xcb/xcb.h>

#include <memory>

namespace ui {

template <typename T>
struct XcbFreeDeleter {
  void operator()(T* p) const { free(p); }
};
// A reply of an XCB request, freed with it.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFreeDeleter<T>>;

// The reply of a request, or null on an error (which is dropped).
template <typename Reply, typename Cookie>
XcbReply<Reply> TakeReply(
    Reply* (*get_reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
    xcb_connection_t* connection,
    Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(get_reply(connection, cookie, &error));
  free(error);
  return reply;
}

}  // namespace ui

#endif  // UI_BASE_X_XCB_REPLY_H_

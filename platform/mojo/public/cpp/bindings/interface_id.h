#ifndef MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ID_H_
#define MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ID_H_

#include <stdint.h>

namespace mojo {

// The interface a message belongs to, in its header: 0 for the pipe's own
// (primary) interface, otherwise an associated interface sharing the pipe.
// Each end of a pipe numbers the associated interfaces it makes itself; the
// end that made the pipe (side A) from 1 upward, the other one with the
// high bit set, so the two never hand out the same number.
using InterfaceId = uint32_t;

inline constexpr InterfaceId kPrimaryInterfaceId = 0;
inline constexpr InterfaceId kInvalidInterfaceId = 0xFFFFFFFF;
// Messages between the two routers of a pipe (endpoint closed) carry this
// id; no interface has it.
inline constexpr InterfaceId kRouterControlInterfaceId = 0xFFFFFFFE;
inline constexpr InterfaceId kSideBInterfaceIdBit = 0x80000000;

inline bool IsAssociatedInterfaceId(InterfaceId id) {
  return id != kPrimaryInterfaceId && id != kInvalidInterfaceId &&
         id != kRouterControlInterfaceId;
}

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_INTERFACE_ID_H_

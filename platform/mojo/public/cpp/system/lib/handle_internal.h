#ifndef MOJO_PUBLIC_CPP_SYSTEM_LIB_HANDLE_INTERNAL_H_
#define MOJO_PUBLIC_CPP_SYSTEM_LIB_HANDLE_INTERNAL_H_

#include "mojo/public/cpp/system/handle.h"

namespace mojo {
namespace internal {

// Drops the per-handle bookkeeping of a data pipe end (two-phase buffers)
// when its descriptor leaves our hands, so that a later descriptor with the
// same number starts clean. Harmless for other handles.
void ForgetDataPipeState(MojoHandle handle);

// Whether `fd` is a message pipe end (a SOCK_SEQPACKET Unix socket).
bool IsMessagePipeDescriptor(int fd);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_LIB_HANDLE_INTERNAL_H_

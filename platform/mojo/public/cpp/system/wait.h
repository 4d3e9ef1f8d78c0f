#ifndef MOJO_PUBLIC_CPP_SYSTEM_WAIT_H_
#define MOJO_PUBLIC_CPP_SYSTEM_WAIT_H_

#include "mojo/public/cpp/system/handle.h"

namespace mojo {

// Blocks the calling thread until `handle` satisfies one of `signals`
// (MOJO_RESULT_OK) or can never satisfy any of them
// (MOJO_RESULT_FAILED_PRECONDITION). MOJO_RESULT_INVALID_ARGUMENT for an
// invalid handle. `signals_state`, if given, receives the last state seen.
MojoResult Wait(Handle handle,
                MojoHandleSignals signals,
                HandleSignalsState* signals_state = nullptr);

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_WAIT_H_

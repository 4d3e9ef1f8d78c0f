/*
 * Blocks a thread until the wanted signals are decided, by taking turns between asking for the
 * handle's state and sleeping on its descriptor. The state is asked for first, so a handle that is
 * already decided never sleeps.
 */
#include "mojo/public/cpp/system/wait.h"

#include <poll.h>

#include "mojo/public/cpp/system/lib/message_transport.h"

namespace mojo {

MojoResult Wait(Handle handle,
                MojoHandleSignals signals,
                HandleSignalsState* signals_state) {
  if (!handle.is_valid())
    return MOJO_RESULT_INVALID_ARGUMENT;
  // Stays 0 when only the closing of the peer is wanted; poll() reports a hang-up without being
  // asked.
  short events = 0;
  if (signals & MOJO_HANDLE_SIGNAL_READABLE)
    events |= POLLIN;
  if (signals & MOJO_HANDLE_SIGNAL_WRITABLE)
    events |= POLLOUT;
  for (;;) {
    const HandleSignalsState state = handle.QuerySignalsState();
    if (signals_state)
      *signals_state = state;
    if (state.satisfies_any(signals))
      return MOJO_RESULT_OK;
    if (!state.can_satisfy_any(signals))
      return MOJO_RESULT_FAILED_PRECONDITION;
    if (!internal::WaitForDescriptor(handle.value(), events))
      return MOJO_RESULT_UNKNOWN;
  }
}

}  // namespace mojo

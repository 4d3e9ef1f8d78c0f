#ifndef MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_RELAY_H_
#define MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_RELAY_H_

#include <deque>

#include "base/files/scoped_file.h"
#include "mojo/public/cpp/system/lib/message_transport.h"

// A pipe end whose owner lets go of it while messages still wait to go into
// it (its peer reads slowly, or not at all yet) cannot simply be handed on:
// the new owner's messages would overtake the waiting ones. Waiting for the
// peer instead can hang the owner for good, when the peer is a port of the
// owner's own thread that has not started. A relay thread takes the end and
// what waits for it, and the new owner gets a fresh pipe whose other end the
// relay forwards both ways, in order, for as long as both sides are there.
//
// Once nothing waits either way, a relay of a pipe that may be handed over
// (`hand_over`: a message port's, see message_pipe_endpoint.h) hands the
// pipe itself over: it stops reading it and sends the new owner a switch
// frame carrying it. The
// owner answers with a marker behind what it had sent so far and holds
// what it sends next; the relay forwards up to the marker and closes, and
// the owner then uses the pipe directly. So a relay lasts only as long as
// a backlog does (or an owner that does not read), and a channel outlives
// the process that relayed it. Other relays last as long as both sides do,
// and take no control frames from either.

namespace mojo {
namespace internal {

// Starts a relay for `*pipe`. `*to_pipe` is written into it before anything
// the new owner sends; `*from_pipe` (messages already read from it) and
// then whatever `*reader` still assembles reach the new owner before
// anything else read from it. Returns the new owner's end, the arguments
// taken; or an invalid end, with the arguments as they were, when no pipe
// or thread could be made.
base::ScopedFD StartMessagePipeRelay(base::ScopedFD* pipe,
                                     std::deque<OutgoingMessage>* to_pipe,
                                     std::deque<OutgoingMessage>* from_pipe,
                                     MessageReader* reader,
                                     bool hand_over);

// Writes `queue` into `pipe` on a thread of its own and then closes it;
// what the peer sends meanwhile is read (`reader` holds what was read of a
// message so far) and dropped. False, with the queue dropped, when no
// thread could be started.
bool FlushAndCloseInBackground(base::ScopedFD pipe,
                               std::deque<OutgoingMessage> queue,
                               MessageReader reader,
                               bool hand_over);

// For an owner let go of between a switch and the relay's close: a thread
// writes `to_relay` (ending with the marker) into `relay_pipe` and waits
// for its close, and only then writes `to_relayed` into `relayed`. With
// `handed_on`, the new owner's end is returned there and relayed as by
// StartMessagePipeRelay, `*to_owner` reaching it first; without, `relayed`
// is closed once written. False when no pipe or thread could be made.
bool FinishSwitchThroughRelay(base::ScopedFD relay_pipe,
                              std::deque<OutgoingMessage> to_relay,
                              base::ScopedFD relayed,
                              std::deque<OutgoingMessage> to_relayed,
                              std::deque<OutgoingMessage>* to_owner,
                              base::ScopedFD* handed_on);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_LIB_MESSAGE_PIPE_RELAY_H_

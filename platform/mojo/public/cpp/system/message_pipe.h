#ifndef MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_
#define MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "base/time/time.h"
#include "mojo/public/cpp/system/handle.h"

namespace mojo {

// One end of a message pipe: a bidirectional channel of whole messages,
// each with bytes and a list of handles. Ends may be sent to other
// processes inside messages.
class MessagePipeHandle : public Handle {
 public:
  MessagePipeHandle() = default;
  explicit MessagePipeHandle(MojoHandle value) : Handle(value) {}
};
static_assert(sizeof(MessagePipeHandle) == sizeof(Handle));

using ScopedMessagePipeHandle = ScopedHandleBase<MessagePipeHandle>;

// Creates a connected pair. On failure (descriptor exhaustion) both handles
// stay invalid and the result is MOJO_RESULT_RESOURCE_EXHAUSTED.
MojoResult CreateMessagePipe(ScopedMessagePipeHandle* handle0,
                             ScopedMessagePipeHandle* handle1);

// A fresh pipe; both ends are invalid if it could not be made.
class MessagePipe {
 public:
  MessagePipe();
  MessagePipe(const MessagePipe&) = delete;
  MessagePipe& operator=(const MessagePipe&) = delete;
  ~MessagePipe();

  ScopedMessagePipeHandle handle0;
  ScopedMessagePipeHandle handle1;
};

// Low-level access, below the bindings. Writes one message; the handles are
// sent along and closed here. Blocks while the peer's buffer is full.
// Returns MOJO_RESULT_INVALID_ARGUMENT for an invalid pipe, invalid or too
// many handles, or a handle that is the pipe itself, and
// MOJO_RESULT_FAILED_PRECONDITION when the peer is closed.
MojoResult WriteMessageRaw(MessagePipeHandle pipe,
                           const void* bytes,
                           size_t num_bytes,
                           std::vector<ScopedHandle> handles);

// Reads one message without blocking (a message already begun is waited
// for to its end). Returns MOJO_RESULT_SHOULD_WAIT when there is none,
// MOJO_RESULT_FAILED_PRECONDITION when the peer is closed and nothing is
// left, MOJO_RESULT_DATA_LOSS for data that is not a well-formed message.
MojoResult ReadMessageRaw(MessagePipeHandle pipe,
                          std::vector<uint8_t>* bytes,
                          std::vector<ScopedHandle>* handles);

// For a process about to exit. A pipe handed on, or closed, while messages
// still waited to go into it is finished by a thread of its own, which the
// exit would cut short: this waits until every such thread has written out
// what it holds, as long as its peers keep reading. Gives up, with a log
// line, once nothing was delivered for `stall_limit`; false then.
bool DeliverRelayedMessagesBeforeExit(base::TimeDelta stall_limit);

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_MESSAGE_PIPE_H_

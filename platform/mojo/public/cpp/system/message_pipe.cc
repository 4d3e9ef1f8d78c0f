/*
 * Makes pipes out of pairs of connected descriptors and moves whole messages over them. A write
 * checks its arguments, turns the handles into descriptors and gives everything to an
 * OutgoingMessage, whose Send is repeated until it reports a final result. A read drives a
 * MessageReader in the same way and turns the descriptors back into handles. Both loops sleep in
 * WaitForDescriptor when the socket would block, but a read does so only in the middle of a
 * message.
 */
#include "mojo/public/cpp/system/message_pipe.h"

#include <poll.h>

#include <string>
#include <utility>

#include "base/logging.h"
#include "mojo/public/cpp/system/lib/message_transport.h"

namespace mojo {

MojoResult CreateMessagePipe(ScopedMessagePipeHandle* handle0,
                             ScopedMessagePipeHandle* handle1) {
  base::ScopedFD end0;
  base::ScopedFD end1;
  if (!internal::CreateMessagePipeDescriptors(&end0, &end1)) {
    handle0->reset();
    handle1->reset();
    return MOJO_RESULT_RESOURCE_EXHAUSTED;
  }
  // release() ends the ScopedFD's ownership, so each descriptor has exactly one owner at any time.
  handle0->reset(MessagePipeHandle(end0.release()));
  handle1->reset(MessagePipeHandle(end1.release()));
  return MOJO_RESULT_OK;
}

MessagePipe::MessagePipe() {
  CreateMessagePipe(&handle0, &handle1);
}

MessagePipe::~MessagePipe() = default;

MojoResult WriteMessageRaw(MessagePipeHandle pipe,
                           const void* bytes,
                           size_t num_bytes,
                           std::vector<ScopedHandle> handles) {
  // A null `bytes` is fine for an empty message; it is refused only when num_bytes is not zero.
  if (!pipe.is_valid() || handles.size() > internal::kMaxHandlesPerMessage ||
      num_bytes > internal::kMaxMessageBytes || (num_bytes && !bytes)) {
    return MOJO_RESULT_INVALID_ARGUMENT;
  }
  std::vector<base::ScopedFD> fds;
  // All handles are checked before the first one is converted, so one bad entry means that nothing
  // is sent at all.
  for (ScopedHandle& handle : handles) {
    if (!handle.is_valid() || handle.get().value() == pipe.value())
      return MOJO_RESULT_INVALID_ARGUMENT;
  }
  for (ScopedHandle& handle : handles)
    fds.push_back(internal::HandleToDescriptor(std::move(handle)));

  const uint8_t* begin = static_cast<const uint8_t*>(bytes);
  internal::OutgoingMessage message(
      std::vector<uint8_t>(begin, begin + num_bytes), std::move(fds));
  // The message is built once, outside the loop, and each Send after a wait goes on with that same
  // object.
  for (;;) {
    switch (message.Send(pipe.value())) {
      case internal::OutgoingMessage::Result::kDone:
        return MOJO_RESULT_OK;
      case internal::OutgoingMessage::Result::kWouldBlock:
        internal::WaitForDescriptor(pipe.value(), POLLOUT);
        break;
      case internal::OutgoingMessage::Result::kPeerClosed:
        return MOJO_RESULT_FAILED_PRECONDITION;
      case internal::OutgoingMessage::Result::kError:
        return MOJO_RESULT_UNKNOWN;
    }
  }
}

MojoResult ReadMessageRaw(MessagePipeHandle pipe,
                          std::vector<uint8_t>* bytes,
                          std::vector<ScopedHandle>* handles) {
  if (!pipe.is_valid())
    return MOJO_RESULT_INVALID_ARGUMENT;
  // Lives across the turns of the loop because it holds the partial message; a new reader per turn
  // would lose the part already taken from the socket.
  internal::MessageReader reader;
  for (;;) {
    std::vector<base::ScopedFD> fds;
    std::string error;
    switch (reader.Read(pipe.value(), bytes, &fds, &error)) {
      case internal::MessageReader::Result::kMessage:
        handles->clear();
        for (base::ScopedFD& fd : fds)
          handles->emplace_back(Handle(fd.release()));
        return MOJO_RESULT_OK;
      case internal::MessageReader::Result::kWouldBlock:
        if (!reader.has_partial_message())
          return MOJO_RESULT_SHOULD_WAIT;
        // The writer sends the rest of a message right behind its start.
        internal::WaitForDescriptor(pipe.value(), POLLIN);
        break;
      case internal::MessageReader::Result::kPeerClosed:
        return MOJO_RESULT_FAILED_PRECONDITION;
      // Raw pipes have no use for control frames, so one is reported like any other malformed
      // data.
      case internal::MessageReader::Result::kControl:
      case internal::MessageReader::Result::kError:
        LOG(ERROR) << "malformed data on a message pipe: " << error;
        return MOJO_RESULT_DATA_LOSS;
    }
  }
}

}  // namespace mojo

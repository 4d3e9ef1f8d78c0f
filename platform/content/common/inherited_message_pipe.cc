/*
 * Parses a descriptor number from the command line, probes it with fcntl and wraps it in an owning
 * pipe handle.
 */
#include "content/common/inherited_message_pipe.h"

#include <fcntl.h>

#include "base/strings/string_number_conversions.h"

namespace content {

mojo::ScopedMessagePipeHandle TakeInheritedMessagePipe(
    const base::CommandLine& command_line, const char* switch_name) {
  int fd = -1;
  if (!base::StringToInt(command_line.GetSwitchValueASCII(switch_name), &fd) ||
      fd < 0 || fcntl(fd, F_GETFD) == -1) {
    return mojo::ScopedMessagePipeHandle();
  }
  // Nothing this process starts needs it.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // The scoped handle owns the descriptor, so each switch's pipe may be taken only once.
  return mojo::ScopedMessagePipeHandle(mojo::MessagePipeHandle(fd));
}

}  // namespace content

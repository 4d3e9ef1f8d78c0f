#ifndef CONTENT_COMMON_INHERITED_MESSAGE_PIPE_H_
#define CONTENT_COMMON_INHERITED_MESSAGE_PIPE_H_

#include "base/command_line.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace content {

// The pipe the browser put on the descriptor that `switch_name` names,
// marked close-on-exec; invalid when the switch is bad or the descriptor
// is not open.
mojo::ScopedMessagePipeHandle TakeInheritedMessagePipe(
    const base::CommandLine& command_line, const char* switch_name);

}  // namespace content

#endif  // CONTENT_COMMON_INHERITED_MESSAGE_PIPE_H_

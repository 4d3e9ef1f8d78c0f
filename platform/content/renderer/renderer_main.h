#ifndef CONTENT_RENDERER_RENDERER_MAIN_H_
#define CONTENT_RENDERER_RENDERER_MAIN_H_

namespace base {
class CommandLine;
}

namespace content {

class ContentRendererClient;

// The work of a "--type=renderer" process: takes its channel to the
// browser from the descriptor its switch names, sets up the script engine
// and the page engine on the main thread, tells `client` the thread
// started, and serves the channel until the browser goes (the process then
// ends at once). Returns 0 without a channel switch at all (nothing to
// serve), 1 when the channel it names is unusable.
int RunRendererProcess(ContentRendererClient* client,
                       const base::CommandLine& command_line);

}  // namespace content

#endif  // CONTENT_RENDERER_RENDERER_MAIN_H_

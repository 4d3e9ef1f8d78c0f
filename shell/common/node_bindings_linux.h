#ifndef SHELL_COMMON_NODE_BINDINGS_LINUX_H_
#define SHELL_COMMON_NODE_BINDINGS_LINUX_H_

#include <glib.h>

#include "shell/common/node_bindings.h"

namespace kestrune {

// Waits with epoll on libuv's backend descriptor, and watches the owning
// thread's GLib main context so that every iteration of its message loop
// (posted tasks, toolkit events, nested loops) ends with
// WakeupEmbedThreadIfNeeded().
class NodeBindingsLinux : public NodeBindings {
 public:
  explicit NodeBindingsLinux(ProcessKind kind);
  NodeBindingsLinux(const NodeBindingsLinux&) = delete;
  NodeBindingsLinux& operator=(const NodeBindingsLinux&) = delete;
  ~NodeBindingsLinux() override;

 private:
  struct LoopWatchSource;

  // NodeBindings:
  void PollEvents(int timeout_ms) override;
  void OnPollingStarted() override;

  static gboolean LoopWatchPrepare(GSource* source, gint* timeout_ms);
  static gboolean LoopWatchCheck(GSource* source);
  static gboolean LoopWatchDispatch(GSource* source,
                                    GSourceFunc callback,
                                    gpointer user_data);

  // An epoll set holding libuv's backend descriptor.
  int epoll_fd_ = -1;
  GSource* loop_watch_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_NODE_BINDINGS_LINUX_H_

/*
 * Lets another thread wait for libuv work by nesting libuv's backend descriptor in a private epoll
 * set, where PollEvents() blocks. On the owning thread, a GLib source that is never ready serves
 * as a hook: its prepare step runs before each wait and calls WakeupEmbedThreadIfNeeded(). The
 * destructor stops the embed thread first, then removes the hook and closes the epoll set.
 */
#include "shell/common/node_bindings_linux.h"

#include <errno.h>
#include <string.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "base/logging.h"

namespace kestrune {

// GLib allocates this block and hands it back as a GSource*, so `source` must stay the first
// member for the casts to hold. No constructor runs, so keep the fields plain.
struct NodeBindingsLinux::LoopWatchSource {
  GSource source;
  NodeBindingsLinux* owner;
};

// static
std::unique_ptr<NodeBindings> NodeBindings::Create(ProcessKind kind) {
  return std::make_unique<NodeBindingsLinux>(kind);
}

NodeBindingsLinux::NodeBindingsLinux(ProcessKind kind)
    : NodeBindings(kind), epoll_fd_(epoll_create1(EPOLL_CLOEXEC)) {
  CHECK(epoll_fd_ >= 0) << "epoll_create1: " << strerror(errno);
  const int backend_fd = uv_backend_fd(uv_loop());
  struct epoll_event event = {};
  event.events = EPOLLIN;
  event.data.fd = backend_fd;
  CHECK(epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, backend_fd, &event) == 0)
      << "epoll_ctl: " << strerror(errno);
}

NodeBindingsLinux::~NodeBindingsLinux() {
  // Before anything PollEvents() uses goes away.
  StopEmbedThread();
  // Still null if OnPollingStarted() never ran. Destroying detaches the source from its context,
  // and the unref drops the reference g_source_new() returned.
  if (loop_watch_) {
    g_source_destroy(loop_watch_);
    g_source_unref(loop_watch_);
  }
  close(epoll_fd_);
}

void NodeBindingsLinux::PollEvents(int timeout_ms) {
  struct epoll_event event;
  int result;
  do {
    // One slot is enough because the set holds one descriptor. The event itself is ignored; -1
    // waits without limit, and a signal restarts the wait with the full timeout.
    result = epoll_wait(epoll_fd_, &event, 1, timeout_ms);
  } while (result == -1 && errno == EINTR);
}

void NodeBindingsLinux::OnPollingStarted() {
  static GSourceFuncs funcs = {
      &NodeBindingsLinux::LoopWatchPrepare,
      &NodeBindingsLinux::LoopWatchCheck,
      &NodeBindingsLinux::LoopWatchDispatch,
      nullptr,
      nullptr,
      nullptr,
  };
  loop_watch_ = g_source_new(&funcs, sizeof(LoopWatchSource));
  // Set before attaching, since the prepare callback dereferences it.
  reinterpret_cast<LoopWatchSource*>(loop_watch_)->owner = this;
  g_source_set_name(loop_watch_, "kestrune libuv watch");
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(loop_watch_, context);
  g_main_context_unref(context);
}

// static
gboolean NodeBindingsLinux::LoopWatchPrepare(GSource* source,
                                             gint* timeout_ms) {
  // GLib prepares every source before each wait of the thread, so this runs
  // after whatever the previous iteration dispatched.
  reinterpret_cast<LoopWatchSource*>(source)
      ->owner->WakeupEmbedThreadIfNeeded();
  *timeout_ms = -1;
  // Not ready, and with -1 above no limit on the wait, so the hook neither wakes nor delays the
  // loop.
  return FALSE;
}

// static
gboolean NodeBindingsLinux::LoopWatchCheck(GSource* source) {
  return FALSE;
}

// static
gboolean NodeBindingsLinux::LoopWatchDispatch(GSource* source,
                                              GSourceFunc callback,
                                              gpointer user_data) {
  return G_SOURCE_CONTINUE;
}

}  // namespace kestrune

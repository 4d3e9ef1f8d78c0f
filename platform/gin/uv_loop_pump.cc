#include "gin/public/uv_loop_pump.h"

namespace gin {

struct UvLoopPump::Source {
  GSource source;
  uv_loop_t* loop;
  GPollFD poll_fd;
};

namespace {

gboolean Prepare(GSource* source, gint* timeout) {
  auto* pump = reinterpret_cast<UvLoopPump::Source*>(source);
  uv_update_time(pump->loop);
  // A loop with nothing to do says its timeout is 0, and running it does
  // nothing: taken at its word, the thread would spin a core at 100 %. It
  // is not watched until a task of this thread gives it work.
  if (!uv_loop_alive(pump->loop)) {
    pump->poll_fd.events = 0;
    *timeout = -1;
    return FALSE;
  }
  pump->poll_fd.events = G_IO_IN;
  *timeout = uv_backend_timeout(pump->loop);
  return *timeout == 0;
}

gboolean Check(GSource* source) {
  auto* pump = reinterpret_cast<UvLoopPump::Source*>(source);
  if (!uv_loop_alive(pump->loop))
    return FALSE;
  if (pump->poll_fd.revents & (G_IO_IN | G_IO_HUP | G_IO_ERR))
    return TRUE;
  uv_update_time(pump->loop);
  return uv_backend_timeout(pump->loop) == 0;
}

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* pump = reinterpret_cast<UvLoopPump::Source*>(source);
  uv_run(pump->loop, UV_RUN_NOWAIT);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kFuncs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

}  // namespace

UvLoopPump::UvLoopPump(uv_loop_t* loop) {
  GSource* source = g_source_new(&kFuncs, sizeof(Source));
  source_ = reinterpret_cast<Source*>(source);
  source_->loop = loop;
  source_->poll_fd.fd = uv_backend_fd(loop);
  source_->poll_fd.events = G_IO_IN;
  source_->poll_fd.revents = 0;
  g_source_add_poll(source, &source_->poll_fd);
  g_source_set_can_recurse(source, FALSE);
  g_source_attach(source, g_main_context_get_thread_default());
}

UvLoopPump::~UvLoopPump() {
  g_source_destroy(&source_->source);
  g_source_unref(&source_->source);
}

}  // namespace gin

#include "mojo/public/cpp/system/lib/fd_watcher.h"

#include <utility>

namespace mojo {
namespace internal {

namespace {

struct WatcherSource {
  GSource source;
  FdWatcher* watcher;
};

gboolean DispatchFdWatcherSource(GSource* source,
                                 GSourceFunc callback,
                                 gpointer user_data);

GSourceFuncs g_fd_watcher_source_funcs = {
    nullptr,  // prepare
    nullptr,  // check
    &DispatchFdWatcherSource,
    nullptr,  // finalize
    nullptr,
    nullptr,
};

}  // namespace

FdWatcher::FdWatcher(int fd, Callback callback)
    : fd_(fd), callback_(std::move(callback)) {
  source_ = g_source_new(&g_fd_watcher_source_funcs, sizeof(WatcherSource));
  reinterpret_cast<WatcherSource*>(source_)->watcher = this;
  // A source that may not recurse has its descriptors taken out of the
  // context's poll set for every dispatch and put back after, and each
  // change wakes the context: two extra loop passes per notification. The
  // callbacks cope with being re-entered from a nested loop instead.
  g_source_set_can_recurse(source_, TRUE);
  g_source_set_name(source_, "mojo fd watcher");
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source_, context);
  g_main_context_unref(context);
}

FdWatcher::~FdWatcher() {
  reinterpret_cast<WatcherSource*>(source_)->watcher = nullptr;
  g_source_destroy(source_);
  g_source_unref(source_);
}

void FdWatcher::SetConditions(GIOCondition conditions) {
  if (conditions == conditions_)
    return;
  conditions_ = conditions;
  if (!conditions) {
    if (tag_) {
      g_source_remove_unix_fd(source_, tag_);
      tag_ = nullptr;
    }
    return;
  }
  const GIOCondition events =
      static_cast<GIOCondition>(conditions | G_IO_HUP | G_IO_ERR);
  if (tag_)
    g_source_modify_unix_fd(source_, tag_, events);
  else
    tag_ = g_source_add_unix_fd(source_, fd_, events);
}

void FdWatcher::SetFd(int fd) {
  const GIOCondition conditions = conditions_;
  SetConditions(static_cast<GIOCondition>(0));
  fd_ = fd;
  SetConditions(conditions);
}

void FdWatcher::OnSourceReady() {
  if (!tag_)
    return;
  const GIOCondition seen = g_source_query_unix_fd(source_, tag_);
  if (seen)
    callback_.Run(seen);
  // The callback may have destroyed this watcher.
}

namespace {

gboolean DispatchFdWatcherSource(GSource* source,
                                 GSourceFunc callback,
                                 gpointer user_data) {
  // The context holds a reference on `source` during dispatch, so it
  // outlives a watcher destroyed by the callback.
  FdWatcher* watcher = reinterpret_cast<WatcherSource*>(source)->watcher;
  if (watcher)
    watcher->OnSourceReady();
  return G_SOURCE_CONTINUE;
}

}  // namespace

}  // namespace internal
}  // namespace mojo

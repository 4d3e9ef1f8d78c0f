#include "shell/common/uv_loop_activator.h"

#include <algorithm>
#include <utility>

#include "base/check.h"
#include "shell/common/gin_helper/locker.h"

namespace kestrune {

UvLoopActivator::UvLoopActivator(uv_loop_t* loop)
    : tick_handle_(new uv_async_t) {
  CHECK_EQ(0, uv_async_init(loop, tick_handle_, &RunPendingTicks));
  tick_handle_->data = this;
}

UvLoopActivator::~UvLoopActivator() {
  tick_handle_->data = nullptr;
  uv_close(reinterpret_cast<uv_handle_t*>(tick_handle_),
           [](uv_handle_t* handle) {
             delete reinterpret_cast<uv_async_t*>(handle);
           });
  // Environments still queued may outlive their isolate's use here; their
  // handles are left to the isolate rather than released on a dead one.
  for (Pending& pending : pending_) {
    auto* leaked = new v8::Global<v8::Context>(std::move(pending.context));
    (void)leaked;
  }
}

void UvLoopActivator::ActivateUvLoop(v8::Isolate* isolate) {
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (context.IsEmpty())
    return;
  node::Environment* env = node::GetCurrentEnvironment(context);
  if (!env)
    return;
  if (std::any_of(pending_.begin(), pending_.end(),
                  [env](const Pending& p) { return p.env == env; })) {
    return;
  }
  pending_.push_back({env, isolate, v8::Global<v8::Context>(isolate, context)});
  uv_async_send(tick_handle_);
}

void UvLoopActivator::RemoveEnvironment(node::Environment* env) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [env](const Pending& p) { return p.env == env; });
  if (it != pending_.end())
    pending_.erase(it);
}

// static
void UvLoopActivator::RunPendingTicks(uv_async_t* handle) {
  auto* self = static_cast<UvLoopActivator*>(handle->data);
  if (!self)
    return;
  // Ticks may activate again; those wait for the next run.
  std::vector<Pending> pending;
  pending.swap(self->pending_);
  for (Pending& entry : pending) {
    v8::Isolate* isolate = entry.isolate;
    gin_helper::Locker locker(isolate);
    v8::HandleScope handle_scope(isolate);
    v8::Context::Scope context_scope(entry.context.Get(isolate));
    // Closing the scope is what runs the queues.
    node::CallbackScope scope(isolate, v8::Object::New(isolate), {0, 0});
  }
}

}  // namespace kestrune

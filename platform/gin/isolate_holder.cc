/*
 * Sets up V8 once per process and then owns isolates, each paired with its PerIsolateData.
 * Initialize must succeed before a holder is built, as both constructors check. One constructor
 * creates the isolate through Node and registers it with the platform; the other adopts an
 * allocated isolate whose registration stays with the caller. The destructor follows the same
 * split, using owned_registration_ to tell the two apart.
 */
#include "gin/public/isolate_holder.h"

#include <atomic>

#include "base/check.h"
#include "gin/per_isolate_data.h"
#include "node.h"
#include "uv.h"

namespace gin {

namespace {

std::atomic<bool> g_initialized{false};
v8::ArrayBuffer::Allocator* g_allocator = nullptr;

}  // namespace

// static
node::ArrayBufferAllocator* ArrayBufferAllocator::SharedInstance() {
  static node::ArrayBufferAllocator* const instance =
      node::CreateArrayBufferAllocator();
  return instance;
}

// static
bool IsolateHolder::Initialize(ScriptMode mode,
                               v8::ArrayBuffer::Allocator* allocator,
                               const intptr_t* reference_table,
                               const std::string& js_command_line_flags) {
  bool expected = false;
  // The exchange lets one caller through, even among threads. Later calls return false and their
  // mode, allocator and flags have no effect.
  if (!g_initialized.compare_exchange_strong(expected, true))
    return false;
  g_allocator = allocator ? allocator : ArrayBufferAllocator::SharedInstance();
  // Flags go in before V8::Initialize, because V8 may freeze them or act on them there.
  if (mode == kStrictMode)
    v8::V8::SetFlagsFromString("--use_strict");
  if (!js_command_line_flags.empty())
    v8::V8::SetFlagsFromString(js_command_line_flags.c_str(),
                               js_command_line_flags.size());
  // Snapshots with external references are not used: the isolates start
  // from V8's built-in snapshot.
  (void)reference_table;
  // V8 needs its platform installed by this point; that is left to the caller.
  v8::V8::Initialize();
  return true;
}

// static
bool IsolateHolder::IsInitialized() {
  return g_initialized.load();
}

// static
std::unique_ptr<v8::Isolate::CreateParams>
IsolateHolder::getDefaultIsolateParams() {
  auto params = std::make_unique<v8::Isolate::CreateParams>();
  // g_allocator is still null if this runs before Initialize, hence the fallback.
  params->array_buffer_allocator =
      g_allocator ? g_allocator : ArrayBufferAllocator::SharedInstance();
  return params;
}

IsolateHolder::IsolateHolder(node::MultiIsolatePlatform* platform,
                             uv_loop_s* loop,
                             AccessMode access_mode,
                             node::ArrayBufferAllocator* allocator)
    : access_mode_(access_mode), owned_registration_(platform), loop_(loop) {
  CHECK(IsInitialized()) << "IsolateHolder::Initialize() must run first";
  if (!allocator)
    allocator = ArrayBufferAllocator::SharedInstance();
  isolate_ = node::NewIsolate(allocator, loop, platform);
  CHECK(isolate_) << "cannot create a V8 isolate";
  isolate_data_ = std::make_unique<PerIsolateData>(isolate_, allocator);
}

IsolateHolder::IsolateHolder(v8::Isolate* isolate,
                             AccessMode access_mode,
                             std::unique_ptr<v8::Isolate::CreateParams> params)
    : isolate_(isolate), access_mode_(access_mode), params_(std::move(params)) {
  CHECK(IsInitialized()) << "IsolateHolder::Initialize() must run first";
  CHECK(isolate_);
  if (!params_)
    params_ = getDefaultIsolateParams();
  // Completes an isolate obtained from Isolate::Allocate, so it must not have been initialized
  // already.
  v8::Isolate::Initialize(isolate_, *params_);
  isolate_data_ = std::make_unique<PerIsolateData>(
      isolate_, params_->array_buffer_allocator);
}

IsolateHolder::~IsolateHolder() {
  // Released first, while the isolate it was built for still exists.
  isolate_data_.reset();
  if (owned_registration_) {
    // The platform frees its per-isolate state through the loop, so the
    // loop must run until it reports that it is done.
    bool platform_finished = false;
    // Added before unregistering, which is what starts the cleanup this callback reports. It
    // writes to a local of this destructor, so returning before it has fired would leave it a
    // dangling pointer.
    owned_registration_->AddIsolateFinishedCallback(
        isolate_, [](void* data) { *static_cast<bool*>(data) = true; },
        &platform_finished);
    owned_registration_->UnregisterIsolate(isolate_);
    isolate_->Dispose();
    while (!platform_finished)
      uv_run(loop_, UV_RUN_ONCE);
  } else {
    isolate_->Dispose();
  }
  isolate_ = nullptr;
}

}  // namespace gin

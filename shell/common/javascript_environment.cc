#include "shell/common/javascript_environment.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/command_line.h"
#include "base/system/sys_info.h"
#include "base/task/current_thread.h"
#include "gin/public/isolate_holder.h"
#include "shell/common/fuses.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/kestrune_switches.h"
#include "shell/common/microtasks_runner.h"
#include "shell/common/node_includes.h"
#include "shell/common/node_options.h"
#include "shell/common/packaged_app.h"
#include "shell/common/trace_log_tracing_controller.h"
#include "shell/common/v8_flags.h"

namespace kestrune {

namespace {

v8::Isolate* g_isolate = nullptr;

std::string GetJavaScriptFlags() {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return std::string();
  return base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
      switches::kJavaScriptFlags);
}

// Sizes the heap from the machine's memory (or the memory limit of the
// process's control group, when lower) as Node does, rather than keeping
// the engine's fixed default of about 1.4 GB, below which scripts that run
// in Node run out of heap. An explicit --max-old-space-size still wins: the
// engine applies its flags over these constraints.
void SizeHeapFromMemory(v8::ResourceConstraints* constraints) {
  uint64_t memory = uv_get_total_memory();
  const uint64_t constrained = uv_get_constrained_memory();
  if (constrained > 0)
    memory = std::min(memory, constrained);
  if (memory > 0 && constraints->max_old_generation_size_in_bytes() == 0)
    constraints->ConfigureDefaults(memory, 0);
}

}  // namespace

int NodePlatformWorkerThreadCount(int number_of_processors) {
  // ceil(n / 10) without floating point.
  int tenth = number_of_processors > 0 ? (number_of_processors + 9) / 10 : 0;
  return std::clamp(tenth, 3, 8);
}

JavascriptEnvironment::JavascriptEnvironment(uv_loop_t* event_loop,
                                             bool setup_wasm_streaming) {
  // Before the engine flags, which win over it.
  if (const char* node_options = getenv("NODE_OPTIONS")) {
    const bool fuse = fuses::IsNodeOptionsEnabled();
    const std::string heap_limit = MaxOldSpaceSizeFlag(
        node_options, fuse, fuse && IsPackagedApp());
    if (!heap_limit.empty())
      v8::V8::SetFlagsFromString(heap_limit.c_str(), heap_limit.size());
  }
  const std::string js_flags = GetJavaScriptFlags();
  if (!js_flags.empty())
    v8::V8::SetFlagsFromString(js_flags.c_str(), js_flags.size());
  // Lets flags be changed after V8 starts (Node does so); a V8 that does
  // not know the flag allows it anyway, and would only print an error.
  SetV8FlagIfKnown("--no-freeze-flags-after-init");

  tracing_controller_ = std::make_unique<TraceLogTracingController>();
  owned_platform_ = node::MultiIsolatePlatform::Create(
      NodePlatformWorkerThreadCount(base::SysInfo::NumberOfProcessors()),
      tracing_controller_.get());
  platform_ = owned_platform_.get();
  v8::V8::InitializePlatform(platform_);

  gin::IsolateHolder::Initialize(gin::IsolateHolder::kNonStrictMode,
                                 gin::ArrayBufferAllocator::SharedInstance(),
                                 nullptr, js_flags);
  CreateIsolate(event_loop, setup_wasm_streaming);
}

JavascriptEnvironment::JavascriptEnvironment(
    uv_loop_t* event_loop,
    node::MultiIsolatePlatform* platform,
    bool setup_wasm_streaming)
    : platform_(platform) {
  CHECK(platform_);
  CHECK(gin::IsolateHolder::IsInitialized())
      << "V8 must be initialised on `platform` first";
  CreateIsolate(event_loop, setup_wasm_streaming);
}

void JavascriptEnvironment::CreateIsolate(uv_loop_t* event_loop,
                                          bool setup_wasm_streaming) {
  CHECK(!g_isolate) << "one JavaScript environment per process";
  isolate_ = v8::Isolate::Allocate();
  platform_->RegisterIsolate(isolate_, event_loop);
  // WebAssembly streaming compilation is the renderer engine's; without it
  // `setup_wasm_streaming` has nothing to install.
  (void)setup_wasm_streaming;
  g_isolate = isolate_;

  std::unique_ptr<v8::Isolate::CreateParams> params =
      gin::IsolateHolder::getDefaultIsolateParams();
  params->only_terminate_in_safe_scope = false;
  SizeHeapFromMemory(&params->constraints);
  isolate_holder_ = std::make_unique<gin::IsolateHolder>(
      isolate_, gin::IsolateHolder::kSingleThread, std::move(params));

  locker_.emplace(isolate_);
  isolate_->Enter();
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context = node::NewContext(isolate_);
  if (context.IsEmpty()) {
    // Engine flags can leave the engine unable to set up a context at all
    // (a stack too small for its own start-up): a message, not a crash.
    fprintf(stderr,
            "The JavaScript engine cannot create its main context; check "
            "the flags given with --js-flags.\n");
    _exit(1);
  }
  context->Enter();
  context_.Reset(isolate_, context);
}

JavascriptEnvironment::~JavascriptEnvironment() {
  platform_->DrainTasks(isolate_);
  {
    v8::HandleScope handle_scope(isolate_);
    isolate_->GetCurrentContext()->Exit();
  }
  context_.Reset();
  isolate_->Exit();
  g_isolate = nullptr;
  platform_->UnregisterIsolate(isolate_);
  if (microtasks_runner_observing_)
    base::CurrentThread::Get()->RemoveTaskObserver(microtasks_runner_.get());
  microtasks_runner_.reset();
  locker_.reset();
  isolate_holder_.reset();
  isolate_ = nullptr;
  owned_platform_.reset();
  platform_ = nullptr;
  tracing_controller_.reset();
}

void JavascriptEnvironment::CreateMicrotasksRunner() {
  if (microtasks_runner_observing_)
    base::CurrentThread::Get()->RemoveTaskObserver(microtasks_runner_.get());
  microtasks_runner_ = std::make_unique<MicrotasksRunner>(isolate_);
  base::CurrentThread::Get()->AddTaskObserver(microtasks_runner_.get());
  microtasks_runner_observing_ = true;
}

void JavascriptEnvironment::DestroyMicrotasksRunner() {
  {
    v8::HandleScope handle_scope(isolate_);
    gin_helper::CleanedUpAtExit::RunCleanup();
  }
  if (microtasks_runner_observing_)
    base::CurrentThread::Get()->RemoveTaskObserver(microtasks_runner_.get());
  microtasks_runner_observing_ = false;
}

v8::Local<v8::Context> JavascriptEnvironment::context() const {
  return context_.Get(isolate_);
}

// static
v8::Isolate* JavascriptEnvironment::GetIsolate() {
  CHECK(g_isolate) << "there is no JavaScript environment";
  return g_isolate;
}

}  // namespace kestrune

#include "content/renderer/renderer_main.h"

#include <gio/gio.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/strings/string_split.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/frame/screen.h"

#include <memory>
#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_worker_context_observer.h"
#include "content/common/inherited_message_pipe.h"
#include "content/public/common/content_switches.h"
#include "content/public/renderer/content_renderer_client.h"
#include "content/public/renderer/render_thread.h"
#include "content/renderer/render_thread_impl.h"
#include "gin/public/uv_loop_pump.h"
#include "gin/public/isolate_holder.h"
#include "gin/public/limited_array_buffer_allocator.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "node.h"
#include "uv.h"

namespace content {

namespace {

constexpr int kPlatformWorkerThreads = 2;

// Online while some interface other than loopback is up: what pages mean
// by it (a route out may exist or not; the page's requests will tell).
bool HasNetworkInterface() {
  struct ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) != 0)
    return true;
  bool found = false;
  for (struct ifaddrs* a = addresses; a && !found; a = a->ifa_next) {
    found = a->ifa_addr && !(a->ifa_flags & IFF_LOOPBACK) &&
            (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
  }
  freeifaddrs(addresses);
  return found;
}

void OnNetworkChanged(GNetworkMonitor*, gboolean, gpointer) {
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate)
    return;
  v8::HandleScope handle_scope(isolate);
  blink::NavigatorInfo::SetOnLine(HasNetworkInterface());
}

void SetUpNavigatorInfo(const base::CommandLine& command_line) {
  blink::NavigatorInfo& info = blink::NavigatorInfo::Get();
  info.user_agent = command_line.GetSwitchValueASCII("user-agent");
  std::vector<std::string> languages;
  for (const std::string& item :
       base::SplitString(command_line.GetSwitchValueASCII("accept-lang"), ",",
                         base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    std::string tag = item.substr(0, item.find(';'));
    // Locales come as "en_US" from some systems.
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (!tag.empty())
      languages.push_back(tag);
  }
  if (!languages.empty())
    info.languages = languages;
  blink::ScreenInfo::Parse(command_line.GetSwitchValueASCII("screen-info"),
                           &blink::ScreenInfo::Get());
  blink::NavigatorInfo::SetOnLine(HasNetworkInterface());
  g_signal_connect(g_network_monitor_get_default(), "network-changed",
                   G_CALLBACK(OnNetworkChanged), nullptr);
}

// Hands the engine's worker contexts to the embedder's client.
class WorkerContextForwarder final : public blink::WebWorkerContextObserver {
 public:
  explicit WorkerContextForwarder(ContentRendererClient* client)
      : client_(client) {}
  void WorkerScriptReadyForEvaluation(v8::Local<v8::Context> context) override {
    client_->WorkerScriptReadyForEvaluationOnWorkerThread(context);
  }
  void WillDestroyWorkerContext(v8::Local<v8::Context> context) override {
    client_->WillDestroyWorkerContextOnWorkerThread(context);
  }

 private:
  ContentRendererClient* const client_;
};

}  // namespace

int RunRendererProcess(ContentRendererClient* client,
                       const base::CommandLine& command_line) {
  // Started by hand, with no browser behind it: nothing to serve.
  if (!command_line.HasSwitch(switches::kRendererChannel))
    return 0;
  mojo::ScopedMessagePipeHandle channel =
      TakeInheritedMessagePipe(command_line, switches::kRendererChannel);
  if (!channel.is_valid()) {
    LOG(ERROR) << "renderer process without a usable channel";
    return 1;
  }
  ContentRendererClient default_client;
  if (!client)
    client = &default_client;

  base::SingleThreadTaskExecutor main_executor(base::MessagePumpType::UI);
  SetUpNavigatorInfo(command_line);

  // The script engine runs on Node's platform, so that Node environments
  // made later for this isolate share it; the platform's tasks for the
  // main thread come through libuv's default loop.
  std::unique_ptr<node::MultiIsolatePlatform> platform =
      node::MultiIsolatePlatform::Create(kPlatformWorkerThreads);
  v8::V8::InitializePlatform(platform.get());
  gin::IsolateHolder::Initialize(gin::IsolateHolder::kNonStrictMode, nullptr,
                                 nullptr,
                                 command_line.GetSwitchValueASCII("js-flags"));
  uv_loop_t* loop = uv_default_loop();
  gin::UvLoopPump pump(loop);
  // A page's array buffers may take a quarter of the memory the process may
  // use, at most 4 GB: as much as its JavaScript heap, and no more, so that
  // one page cannot take the whole machine. Outlives the isolate: buffers
  // are freed until the very end.
  static gin::LimitedArrayBufferAllocator* const allocator =
      new gin::LimitedArrayBufferAllocator(
          gin::ArrayBufferAllocator::SharedInstance(),
          gin::LimitedArrayBufferAllocator::LimitForMemory(
              gin::LimitedArrayBufferAllocator::AvailableMemory()));
  auto holder = std::make_unique<gin::IsolateHolder>(
      platform.get(), loop, gin::IsolateHolder::kSingleThread, allocator);
  v8::Isolate* isolate = holder->isolate();
  RenderThread::SetOutOfMemoryHandler(isolate);
  int exit_code = 0;
  {
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    blink::SetMainThreadIsolate(isolate);
    blink::SetMainThreadPlatform(platform.get());
    blink::SetRendererArrayBufferAllocator(allocator);
    {
      RenderThreadImpl render_thread(client, std::move(channel), isolate);
      // Never freed: worker threads may still be ending as the process
      // does.
      blink::WebWorkerContextObserver::Set(new WorkerContextForwarder(client));
      client->RenderThreadStarted();
      base::RunLoop run_loop;
      // The loop runs until the process ends with its channel.
      run_loop.Run();
    }
    blink::SetMainThreadPlatform(nullptr);
    blink::SetMainThreadIsolate(nullptr);
  }
  return exit_code;
}

}  // namespace content

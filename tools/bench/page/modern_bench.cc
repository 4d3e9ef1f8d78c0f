// The page engine's side of the modern-CSS and canvas phases of
// tools/bench/page/run, timed in-process:
//   modern_bench RUNS CSS_PAGE.html FONT_FILE CANVAS.js
// (a) css-page-to-pixels: the CSS-heavy page from its bytes to its first
//     painted frame (parse, the web font's load from memory, style, layout,
//     paint of the viewport);
// (b) css-var-change: a custom property of the root changed, to the style
//     and layout that a script asking for a size forces;
// (c) canvas-*: the canvas workload's phases by the page's own clock.
// Prints each run's milliseconds of each phase, a "PHASE MS" line each.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "gin/public/isolate_holder.h"
#include "node.h"
#include "uv.h"

namespace {

// Used for the layout viewport and for the painted surface alike, so the two must stay equal for a
// frame to cover exactly the viewport.
constexpr int kViewportWidth = 1024;
constexpr int kViewportHeight = 768;
constexpr char kFontUrl[] = "https://bench.test/font.woff2";

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ReadFile(const char* path) {
  std::string text;
  FILE* f = fopen(path, "rb");
  if (!f) return text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// Serves the font from memory, from a task of its own as a real load does;
// every other URL is not found.
class MemoryFetcher : public blink::ResourceFetcher {
 public:
  explicit MemoryFetcher(std::string font) : font_(std::move(font)) {}

  // Returns the handle before the client hears anything, because delivery is a posted task.
  // Dropping the handle cancels it: the task holds just a weak pointer to it. The thread needs a
  // current task runner, which main's executor provides.
  std::unique_ptr<blink::FetchHandle> Fetch(const blink::ResourceRequest& request,
                                            blink::FetchClient* client) override {
    auto handle = std::make_unique<Handle>();
    // The URL and the font are copied into the task, and Deliver is static, so a pending delivery
    // does not use the fetcher itself.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE,
        base::BindOnce(&MemoryFetcher::Deliver, handle->weak.GetWeakPtr(),
                       client, request.url, font_));
    return handle;
  }

 private:
  // The factory sits in the handle, so destroying the handle invalidates the weak pointer that a
  // pending Deliver checks.
  struct Handle : blink::FetchHandle {
    base::WeakPtrFactory<Handle> weak{this};
  };

  static void Deliver(base::WeakPtr<Handle> handle, blink::FetchClient* client,
                      GURL url, std::string font) {
    // The handle stands for the client's interest in the load. Once it is gone the raw client
    // pointer may be dangling and must not be used.
    if (!handle) return;
    if (url.spec() != kFontUrl) {
      client->DidFinishLoading(-6);  // not found
      return;
    }
    blink::ResourceResponse response;
    response.url = url;
    response.mime_type = "font/woff2";
    response.content_length = static_cast<int64_t>(font.size());
    client->DidReceiveResponse(response);
    // The client may drop its handle from within the callback, so this is tested again before each
    // further call to it.
    if (!handle) return;
    client->DidReceiveData(font);
    if (!handle) return;
    client->DidFinishLoading(0);
  }

  std::string font_;
};

// Borrows the fetcher, which must outlive it; main declares the fetcher first, so it is destroyed
// last.
class Client : public blink::FrameClient {
 public:
  explicit Client(blink::ResourceFetcher* fetcher) : fetcher_(fetcher) {}
  void AddConsoleMessage(blink::ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override {
    fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, message.c_str());
  }
  blink::ResourceFetcher* GetResourceFetcher() override { return fetcher_; }

 private:
  blink::ResourceFetcher* fetcher_;
};

void NowCallback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(Now());
}

// Works on the context the frame has at the time of the call, so main repeats it after the second
// load, before the canvas script needs the clock. The caller must have a handle scope open.
void DefineClock(v8::Isolate* isolate, blink::LocalFrame& frame) {
  v8::Local<v8::Context> context = frame.GetScriptState(0)->context();
  v8::Context::Scope scope(context);
  context->Global()
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "performanceNow"),
            v8::Function::New(context, NowCallback).ToLocalChecked())
      .Check();
}

// The script's completion value as text; empty when it threw.
std::string Run(v8::Isolate* isolate, blink::LocalFrame& frame,
                const std::string& source) {
  // Releases the script's handles on return; otherwise they would pile up in main's outer scope
  // over the runs.
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> result;
  if (!frame.ExecuteScript(0, source, "bench.js").ToLocal(&result)) return "";
  v8::String::Utf8Value text(isolate, result);
  // The pointer is null when the value could not be turned into a string, which the caller then
  // sees just as it sees a throw.
  return *text ? *text : "";
}

// Returns the milliseconds of painting the viewport into a new image surface. Making and
// destroying the surface falls outside the figure, while the flush is inside it so that put-off
// drawing counts.
double Paint(blink::LocalFrame& frame) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, kViewportWidth, kViewportHeight);
  cairo_t* cr = cairo_create(surface);
  double t = Now();
  frame.View()->Paint(cr, litehtml::position(0, 0, kViewportWidth, kViewportHeight));
  cairo_surface_flush(surface);
  t = Now() - t;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: modern_bench RUNS CSS_PAGE.html FONT_FILE CANVAS.js\n");
    return 2;
  }
  const int runs = std::max(1, atoi(argv[1]));
  const std::string page = ReadFile(argv[2]);
  const std::string font = ReadFile(argv[3]);
  const std::string canvas = ReadFile(argv[4]);
  if (page.empty() || font.empty() || canvas.empty()) {
    fprintf(stderr, "modern_bench: cannot read its inputs\n");
    return 2;
  }
  // Gives this thread its task runner. It must exist before the first page load, as the fetcher
  // posts to it and RunLoop runs its tasks.
  base::SingleThreadTaskExecutor executor;
  std::unique_ptr<node::MultiIsolatePlatform> platform =
      node::MultiIsolatePlatform::Create(2);
  v8::V8::InitializePlatform(platform.get());
  gin::IsolateHolder::Initialize(gin::IsolateHolder::kNonStrictMode,
                                 gin::ArrayBufferAllocator::SharedInstance());
  uv_loop_t loop;
  uv_loop_init(&loop);
  std::map<std::string, std::vector<double>> phases;
  // A failed script sets this and leaves the loop instead of returning, so the isolate and the
  // loop are still taken down in order and earlier runs are still printed.
  int status = 0;
  {
    gin::IsolateHolder holder(platform.get(), &loop);
    v8::Isolate* isolate = holder.isolate();
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    MemoryFetcher fetcher(font);
    Client client(&fetcher);
    // One unmeasured round warms the caches, as the peer's first load does.
    for (int run = -1; run < runs && status == 0; ++run) {
      auto frame = std::make_unique<blink::LocalFrame>(isolate, &client);
      frame->View()->SetViewportSize(kViewportWidth, kViewportHeight);
      double t = Now();
      frame->LoadHTMLString(page, GURL("https://bench.test/"));
      // Runs the posted font delivery. Without it the layout below would be done before the font
      // had arrived, and its load would be missing from the time.
      base::RunLoop().RunUntilIdle();
      frame->View()->UpdateLayout();
      const double to_pixels = Now() - t + Paint(*frame);

      DefineClock(isolate, *frame);
      // The colour alternates with the run: -1 % 2 is -1, which counts as true, so the warm-up and
      // odd runs set #ef4444 and even ones #10b981. The script times itself and its completion
      // value comes back as text, such as "3.25", for atof to read.
      const std::string change = Run(
          isolate, *frame,
          "(() => { const t0 = performanceNow();"
          " document.documentElement.style.setProperty('--accent', '" +
              std::string(run % 2 ? "#ef4444" : "#10b981") +
              "'); document.body.offsetHeight;"
              " return performanceNow() - t0; })()");

      // Puts an empty page in place of the CSS-heavy one, so its styles and layout do not weigh on
      // the canvas workload.
      frame->LoadHTMLString("<!DOCTYPE html><body></body>",
                            GURL("https://bench.test/"));
      DefineClock(isolate, *frame);
      const std::string timings = Run(isolate, *frame, canvas);
      // An empty string is the failure mark of Run, so a workload has to end in a value that is
      // not empty text. This is tested in the warm-up round too.
      if (change.empty() || timings.empty()) {
        fprintf(stderr, "modern_bench: a page script failed\n");
        status = 1;
        break;
      }
      // The warm-up has done the full work by this point; just its figures are dropped.
      if (run < 0) continue;
      phases["css-page-to-pixels"].push_back(to_pixels);
      phases["css-var-change"].push_back(atof(change.c_str()));
      for (const char* key : {"paths", "text", "images", "readback", "total"}) {
        // The quotes and colon keep a key from matching inside a longer one. In
        // {"paths":4.5,"text":2} "text" is found at 13, and 13 + 4 + 3 = 20 is where its number
        // starts. A key the workload does not report gets no line.
        size_t at = timings.find(std::string("\"") + key + "\":");
        if (at == std::string::npos) continue;
        phases[std::string("canvas-") + key].push_back(
            atof(timings.c_str() + at + strlen(key) + 3));
      }
    }
    // Comes after the loop, whose frames are destroyed at the end of each turn, and while the
    // isolate is still locked and entered.
    blink::V8PerIsolateData::Dispose(isolate);
  }
  // A single turn without waiting lets closing handles finish, as the loop cannot be closed while
  // it holds some.
  uv_run(&loop, UV_RUN_NOWAIT);
  uv_loop_close(&loop);
  for (const auto& [name, values] : phases) {
    for (double ms : values) printf("%s %.3f\n", name.c_str(), ms);
  }
  return status;
}

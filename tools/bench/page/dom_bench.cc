// The page engine's side of tools/bench/page/run, timed in-process:
//   dom_bench RUNS WORKLOAD.js   the DOM script workload (its phases as
//                                "script-*"), the parse of a generated
//                                100 KB page (gumbo alone, then gumbo with
//                                the document built), that document's style
//                                and layout and the painting of its first
//                                frame
//   dom_bench --page FILE        writes the generated page, for the peer
// Prints each run's milliseconds of each phase, a "PHASE MS" line each.
#include <cairo.h>
#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "gin/public/isolate_holder.h"
#include "node.h"
#include "uv.h"

namespace {

// Milliseconds on a steady clock with an arbitrary start, so a value has meaning as a difference
// from another one. The workload script reads the same clock through performanceNow.
double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A file that cannot be opened and an empty one both give an empty string, which main reports as
// unreadable.
std::string ReadFile(const char* path) {
  std::string text;
  FILE* f = fopen(path, "rb");
  if (!f)
    return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
    text.append(buffer, n);
  fclose(f);
  return text;
}

// The same target gives the same bytes, so the page written for the peer matches the one parsed
// here. Whole rows are added until the size reaches the target, so the result runs over it by less
// than one row plus the closing tags.
std::string GeneratedPage(size_t target) {
  std::string page = "<!DOCTYPE html><html><head><title>bench</title></head><body>";
  int i = 0;
  while (page.size() < target) {
    page += "<div class=\"row r" + std::to_string(i % 7) + "\" id=\"row" +
            std::to_string(i) + "\"><span>Item " + std::to_string(i) +
            "</span> <a href=\"#" + std::to_string(i) +
            "\">link</a><p>Some text &amp; more text for row " +
            std::to_string(i) + ".</p></div>\n";
    ++i;
  }
  return page + "</body></html>";
}

// Console messages go to stderr, which leaves stdout to the "PHASE MS" lines.
class Client : public blink::FrameClient {
 public:
  void AddConsoleMessage(blink::ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override {
    fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, message.c_str());
  }
};

void NowCallback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(Now());
}

// The window both engines lay the page out in.
constexpr int kViewportWidth = 1024;
constexpr int kViewportHeight = 768;

}  // namespace

int main(int argc, char** argv) {
  // Handled before V8 or the platform is set up, as writing the page needs neither.
  if (argc == 3 && strcmp(argv[1], "--page") == 0) {
    FILE* f = fopen(argv[2], "wb");
    std::string page = GeneratedPage(100 * 1024);
    // The null test must come first, since fwrite needs an open file. The result of fclose counts
    // too: buffered bytes may fail to reach the disk until then.
    if (!f || fwrite(page.data(), 1, page.size(), f) != page.size() ||
        fclose(f) != 0) {
      fprintf(stderr, "dom_bench: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: dom_bench RUNS WORKLOAD.js | dom_bench --page FILE\n");
    return 2;
  }
  // Text that is no number becomes 0 and is raised to 1, so at least one run takes place.
  int runs = std::max(1, atoi(argv[1]));
  std::string workload = ReadFile(argv[2]);
  if (workload.empty()) {
    fprintf(stderr, "dom_bench: cannot read %s\n", argv[2]);
    return 2;
  }
  // The platform must exist before V8 is initialized with it, and both steps must precede the
  // first isolate. It also has to outlive the isolate in the block below.
  std::unique_ptr<node::MultiIsolatePlatform> platform =
      node::MultiIsolatePlatform::Create(2);
  v8::V8::InitializePlatform(platform.get());
  gin::IsolateHolder::Initialize(gin::IsolateHolder::kNonStrictMode,
                                 gin::ArrayBufferAllocator::SharedInstance());
  uv_loop_t loop;
  uv_loop_init(&loop);
  // Keyed by phase name, so the output is grouped by phase in alphabetical order, with the runs in
  // sequence inside each group.
  std::map<std::string, std::vector<double>> phases;
  {
    // The block ends the isolate's life before the loop it was given is closed. Its scopes unwind
    // in reverse order: handles, isolate scope, locker, then the holder.
    gin::IsolateHolder holder(platform.get(), &loop);
    v8::Isolate* isolate = holder.isolate();
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handle_scope(isolate);
    Client client;
    std::string page = GeneratedPage(100 * 1024);
    for (int run = 0; run < runs; ++run) {
      double t = Now();
      GumboOutput* output = gumbo_parse(page.c_str());
      phases["parse-gumbo-only"].push_back(Now() - t);
      // Freed after the time is taken, so the figure covers building gumbo's tree but not tearing
      // it down.
      gumbo_destroy_output(&kGumboDefaultOptions, output);
      // A new frame for each run keeps one run's document and script state out of the next. Its
      // creation stays outside the timing.
      auto frame = std::make_unique<blink::LocalFrame>(isolate, &client);
      t = Now();
      frame->LoadHTMLString(page, GURL("https://bench.test/"));
      double parse = Now() - t;
      phases["parse-and-build"].push_back(parse);
      // The first frame of that document: style, layout, and the painting
      // of the viewport.
      frame->View()->SetViewportSize(kViewportWidth, kViewportHeight);
      t = Now();
      frame->View()->UpdateLayout();
      double layout = Now() - t;
      phases["style-and-layout"].push_back(layout);
      // The surface and context are made before the clock starts, so that allocating them does not
      // count as painting.
      cairo_surface_t* surface = cairo_image_surface_create(
          CAIRO_FORMAT_ARGB32, kViewportWidth, kViewportHeight);
      cairo_t* cr = cairo_create(surface);
      t = Now();
      frame->View()->Paint(cr,
                           litehtml::position(0, 0, kViewportWidth, kViewportHeight));
      // Flushed inside the timed part, so drawing that cairo has put off is counted.
      cairo_surface_flush(surface);
      double paint = Now() - t;
      phases["paint"].push_back(paint);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      // What the page costs from its bytes to its first frame.
      phases["page-to-pixels"].push_back(parse + layout + paint);
      // Replaces the generated page, so the workload starts from an empty body rather than among
      // the rows. The script state is fetched after this load, so the clock is defined in the
      // context the workload runs in.
      frame->LoadHTMLString("<body></body>", GURL("https://bench.test/"));
      blink::ScriptState* state = frame->GetScriptState(0);
      {
        v8::Local<v8::Context> context = state->context();
        v8::Context::Scope scope(context);
        context->Global()
            ->Set(context, v8::String::NewFromUtf8Literal(isolate, "performanceNow"),
                  v8::Function::New(context, NowCallback).ToLocalChecked())
            .Check();
      }
      v8::Local<v8::Value> result;
      if (!frame->ExecuteScript(0, workload, "dom_workload.js").ToLocal(&result)) {
        fprintf(stderr, "dom_bench: the workload failed\n");
        return 1;
      }
      v8::String::Utf8Value json(isolate, result);
      // {"create":1.2,"query":...}
      std::string text = *json;
      double total = 0;
      for (const char* key : {"create", "query", "text", "events"}) {
        size_t at = text.find(std::string("\"") + key + "\":");
        if (at == std::string::npos)
          continue;
        // Skips the key, its two quotes and the colon. In {"create":1.2,"query":3} the match is at
        // 1, and 1 + 6 + 3 = 10 is where 1.2 begins; atof stops at the comma. A phase that is not
        // found is left out and adds nothing to the total.
        double ms = atof(text.c_str() + at + strlen(key) + 3);
        phases[std::string("script-") + key].push_back(ms);
        total += ms;
      }
      phases["script-total"].push_back(total);
      // The frame has to be gone before the isolate's data is disposed of after the last run.
      frame.reset();
    }
    blink::V8PerIsolateData::Dispose(isolate);
  }
  // One turn that does not wait lets handles being closed finish, since uv_loop_close refuses a
  // loop that still has some.
  uv_run(&loop, UV_RUN_NOWAIT);
  uv_loop_close(&loop);
  // Printed after the last run, so that output does not disturb the timings.
  for (const auto& [name, values] : phases) {
    for (double ms : values)
      printf("%s %.3f\n", name.c_str(), ms);
  }
  return 0;
}

// The page engine's DOM workload, timed in-process: create and append
// 10,000 elements with attributes, querySelectorAll, textContent and
// 10,000 event dispatches from a page script, and the parse of a generated
// 100 KB page (gumbo alone, then gumbo with the document built), its style
// and layout and its painting at 800 x 600.
//   dom_bench [RUNS]
// Prints the median of each phase in milliseconds. The comparison with a
// browser engine comes with the renderer (tools/bench/page/run).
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

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char kWorkload[] = R"JS((() => {
  const timings = {};
  let t = performanceNow();
  const list = document.createElement('div');
  document.body.appendChild(list);
  for (let i = 0; i < 10000; i++) {
    const el = document.createElement('div');
    el.setAttribute('data-i', String(i));
    el.className = 'item c' + (i % 10);
    el.id = 'e' + i;
    list.appendChild(el);
  }
  timings.create = performanceNow() - t;
  t = performanceNow();
  let found = document.querySelectorAll('.c3').length;
  found += document.querySelectorAll('div.item[data-i$="7"]').length;
  found += document.querySelectorAll('body > div > div:nth-child(2n+1)').length;
  timings.query = performanceNow() - t;
  t = performanceNow();
  const items = list.children;
  for (let i = 0; i < items.length; i++) items[i].textContent = 'item ' + i;
  const textLength = document.body.textContent.length;
  timings.text = performanceNow() - t;
  t = performanceNow();
  let count = 0;
  document.body.addEventListener('ping', () => { count++; });
  for (let i = 0; i < items.length; i++)
    items[i].dispatchEvent(new Event('ping', {bubbles: true}));
  timings.events = performanceNow() - t;
  if (found !== 1000 + 1000 + 5000 || count !== 10000 || textLength < 10000)
    throw new Error('wrong results: ' + [found, count, textLength]);
  return JSON.stringify(timings);
})())JS";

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  std::unique_ptr<node::MultiIsolatePlatform> platform =
      node::MultiIsolatePlatform::Create(2);
  v8::V8::InitializePlatform(platform.get());
  gin::IsolateHolder::Initialize(gin::IsolateHolder::kNonStrictMode,
                                 gin::ArrayBufferAllocator::SharedInstance());
  uv_loop_t loop;
  uv_loop_init(&loop);
  std::map<std::string, std::vector<double>> phases;
  {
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
      gumbo_destroy_output(&kGumboDefaultOptions, output);
      auto frame = std::make_unique<blink::LocalFrame>(isolate, &client);
      t = Now();
      frame->LoadHTMLString(page, GURL("https://bench.test/"));
      phases["parse-and-build"].push_back(Now() - t);
      // The first frame of that document: style, layout, and the painting
      // of an 800 x 600 viewport.
      frame->View()->SetViewportSize(800, 600);
      t = Now();
      frame->View()->UpdateLayout();
      phases["style-and-layout"].push_back(Now() - t);
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
      cairo_t* cr = cairo_create(surface);
      t = Now();
      frame->View()->Paint(cr, litehtml::position(0, 0, 800, 600));
      cairo_surface_flush(surface);
      phases["paint-800x600"].push_back(Now() - t);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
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
      if (!frame->ExecuteScript(0, kWorkload, "bench.js").ToLocal(&result)) {
        fprintf(stderr, "dom_bench: the workload failed\n");
        return 1;
      }
      v8::String::Utf8Value json(isolate, result);
      // {"create":1.2,"query":...}
      std::string text = *json;
      for (const char* key : {"create", "query", "text", "events"}) {
        size_t at = text.find(std::string("\"") + key + "\":");
        if (at != std::string::npos)
          phases[std::string("script-") + key].push_back(
              atof(text.c_str() + at + strlen(key) + 3));
      }
      frame.reset();
    }
    blink::V8PerIsolateData::Dispose(isolate);
  }
  uv_run(&loop, UV_RUN_NOWAIT);
  uv_loop_close(&loop);
  for (const auto& [name, values] : phases)
    printf("%-20s %8.2f ms\n", name.c_str(), Median(values));
  printf("parse overhead      %8.2fx gumbo alone\n",
         Median(phases["parse-and-build"]) / Median(phases["parse-gumbo-only"]));
  return 0;
}

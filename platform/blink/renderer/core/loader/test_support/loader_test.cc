/*
 * Drives page loads for tests without a network. Open registers a page with the in-memory fetcher
 * and starts the navigation, RunUntilLoaded runs tasks until that document has fired load, and
 * Log, Console and Loads then turn what happened into strings to compare. SetUp has to run first,
 * since it points the frame's client at the fetcher.
 */
#include "blink/renderer/core/loader/test_support/loader_test.h"

#include <cairo.h>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"

namespace blink {

void LoaderTest::SetUp() {
  PageTest::SetUp();
  client().fetcher = &fetcher_;
}

// The prelude stands ahead of `body`, so its listeners are in place before any script there runs.
std::string LoaderTest::Page(const std::string& body) {
  return R"(<!DOCTYPE html><script>
window.log = [];
window.L = (text) => log.push(String(text));
document.addEventListener('readystatechange', () => L('readystate:' + document.readyState));
document.addEventListener('DOMContentLoaded', () => L('DOMContentLoaded'));
addEventListener('load', () => L('load'));
addEventListener('pageshow', () => L('pageshow'));
</script>)" + body;
}

void LoaderTest::Open(const std::string& html, const std::string& url) {
  std::string full = Url(url);
  fetcher_.Serve(full, html, "text/html");
  // Only the load notifications are cleared; console messages carry over from one Open to the
  // next.
  client().loads.clear();
  frame().Loader().StartNavigation(GURL(full));
  RunUntilIdle();
}

DocumentLoader* LoaderTest::Loader() {
  return frame().Loader().GetDocumentLoader();
}

bool LoaderTest::RunUntilLoaded(int timeout_ms) {
  return RunUntil(
      [this] {
        DocumentLoader* loader = Loader();
        // A fired load is not enough: the initial about:blank must not count, nor a loader whose
        // document is not the frame's current one.
        return loader && loader->LoadEventFired() &&
               &loader->document() == frame().GetDocument() &&
               loader->document().url() != GURL("about:blank");
      },
      timeout_ms);
}

bool LoaderTest::RunUntilIdle() {
  RunTasksFor(0);
  return true;
}

std::string LoaderTest::Log() {
  // typeof avoids a ReferenceError on pages made without Page().
  return Run("typeof log === 'undefined' ? '<no log>' : log.join(' ')");
}

std::string LoaderTest::Console() const {
  std::string out;
  for (const auto& message : const_cast<LoaderTest*>(this)->client().console)
    out += message.message + " @" + message.source + "\n";
  return out;
}

std::string LoaderTest::Loads() const {
  std::string out;
  for (const std::string& load : const_cast<LoaderTest*>(this)->client().loads)
    out += (out.empty() ? "" : " ") + load;
  return out;
}

std::string LoaderTest::Png(int width, int height) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string bytes;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // Cairo may deliver the file in several pieces, so each is appended.
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

// Unlike Open, this serves nothing and takes a full URL. The URL is compared as a string, so that
// the frame's previous document does not pass for the new one.
bool LoaderTest::LoadInFrame(LocalFrame& frame, const std::string& url) {
  frame.Loader().StartNavigation(GURL(url));
  return RunUntil([&] {
    return frame.Loader().GetDocumentLoader()->LoadEventFired() &&
           frame.GetDocument()->URL() == url;
  });
}

}  // namespace blink

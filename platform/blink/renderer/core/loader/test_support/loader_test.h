#ifndef BLINK_RENDERER_CORE_LOADER_TEST_SUPPORT_LOADER_TEST_H_
#define BLINK_RENDERER_CORE_LOADER_TEST_SUPPORT_LOADER_TEST_H_

#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/platform/loader/fetch/test_support/fake_resource_fetcher.h"

namespace blink {

class DocumentLoader;

// A host that gives child frames clients of their own sees them come and go.
class HostClient : public TestFrameClient {
 public:
  FrameClient* CreateChildFrameClient(HTMLIFrameElement& owner) override {
    children.push_back(std::make_unique<TestFrameClient>());
    children.back()->fetcher = fetcher;
    return children.back().get();
  }
  void ChildFrameDetached(FrameClient* client) override { ++detached; }
  std::vector<std::unique_ptr<TestFrameClient>> children;
  int detached = 0;
};

// A page test whose frame loads through an in-memory fetcher. Pages made
// with Page() start with a script that keeps an event log: L(text) adds to
// it (child frames write to top.L), and the document's lifecycle events
// are logged as they come ("readystate:interactive", "DOMContentLoaded",
// "readystate:complete", "load", "pageshow").
class LoaderTest : public PageTest {
 public:
  // A PNG of `width` x `height` opaque red pixels.
  static std::string Png(int width, int height);

 protected:
  static constexpr const char* kOrigin = "https://example.test/";

  void SetUp() override;

  FakeResourceFetcher& fetcher() { return fetcher_; }
  // `body` after the logging prelude.
  static std::string Page(const std::string& body);
  // Serves `html` at `url` (relative to kOrigin) and starts navigating the
  // main frame there; runs the tasks that are ready. The client's loads
  // start afresh.
  void Open(const std::string& html, const std::string& url = "");
  // Runs tasks until the main frame's document fired load.
  bool RunUntilLoaded(int timeout_ms = 5000);
  // Navigates `frame` (of a host of its own) to `url` and runs tasks until
  // its document fired load.
  bool LoadInFrame(LocalFrame& frame, const std::string& url);
  bool RunUntilIdle();
  DocumentLoader* Loader();
  // The page's log, space-separated.
  std::string Log();
  std::string Url(const std::string& relative) const {
    return std::string(kOrigin) + relative;
  }
  // Console messages, "message @source" one per line.
  std::string Console() const;
  // The client's load notifications since Open, space-separated.
  std::string Loads() const;

 private:
  FakeResourceFetcher fetcher_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_TEST_SUPPORT_LOADER_TEST_H_

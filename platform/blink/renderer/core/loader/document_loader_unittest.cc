#include "blink/renderer/core/loader/document_loader.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using network::mojom::RequestDestination;

constexpr int kNotFound = -6;  // the net error of a missing file

// Serves resources from a table. Asynchronous fetches wait until the test
// releases them, in the order it chooses.
class FakeFetcher : public ResourceFetcher {
 public:
  void Serve(const std::string& url, std::string body,
             std::string mime_type = "text/javascript") {
    resources_[GURL(url)] = {0, std::move(mime_type), std::move(body)};
  }

  void Fetch(const GURL& url, RequestDestination destination,
             Callback callback) override {
    requests.push_back(url.spec());
    waiting_.emplace_back(url, std::move(callback));
  }
  FetchedResource FetchSynchronously(const GURL& url,
                                     RequestDestination destination) override {
    requests.push_back("sync " + url.spec());
    return Lookup(url);
  }

  // Answers the waiting fetch of `url` (in a later task, as a loader
  // does); false when none waits.
  bool Release(const std::string& url) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->first != GURL(url))
        continue;
      base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE, base::BindOnce(std::move(it->second), Lookup(it->first)));
      waiting_.erase(it);
      return true;
    }
    return false;
  }
  size_t waiting() const { return waiting_.size(); }

  std::vector<std::string> requests;

 private:
  FetchedResource Lookup(const GURL& url) const {
    auto it = resources_.find(url);
    if (it == resources_.end())
      return {kNotFound, {}, {}};
    return it->second;
  }

  std::map<GURL, FetchedResource> resources_;
  std::vector<std::pair<GURL, Callback>> waiting_;
};

class RecordingLoaderClient : public DocumentLoaderClient {
 public:
  void DidInstallDocument() override { steps.push_back("installed"); }
  void DidFinishDocumentLoad() override { steps.push_back("document loaded"); }
  void DidFinishLoad() override { steps.push_back("loaded"); }
  std::vector<std::string> steps;
};

class DocumentLoaderTest : public PageTest {
 protected:
  void StartLoad(const std::string& markup) {
    loader_ = std::make_unique<DocumentLoader>(&frame(), &fetcher_, &client_);
    client().script_inserted = [this](HTMLScriptElement& script) {
      loader_->ScriptInserted(script);
    };
    loader_->Load(markup, GURL("https://example.test/page.html"));
  }
  void TearDown() override {
    client().script_inserted = nullptr;
    loader_.reset();
    PageTest::TearDown();
  }
  std::string Log() { return Run("String(window.log)"); }

  FakeFetcher fetcher_;
  RecordingLoaderClient client_;
  std::unique_ptr<DocumentLoader> loader_;
};

// A page that logs each step of its load.
constexpr char kLifecyclePage[] = R"HTML(<!DOCTYPE html>
<script>
  window.log = ['inline ' + document.readyState];
  document.addEventListener('readystatechange',
      () => log.push('state ' + document.readyState));
  document.addEventListener('DOMContentLoaded', () => log.push('dcl'));
  addEventListener('load', () => log.push('load'));
</script>
<script src="sync.js"></script>
<script defer src="defer1.js"></script>
<script defer src="defer2.js"></script>
<script async src="async.js"></script>
<script>log.push('last inline, sync ran: ' + window.syncRan)</script>
<p id="end">end</p>
)HTML";

TEST_F(DocumentLoaderTest, ScriptsRunInTheirOrderAroundTheLifecycleEvents) {
  fetcher_.Serve("https://example.test/sync.js",
                 "window.syncRan = !!document; log.push('sync, end parsed: ' + "
                 "!!document.getElementById('end'))");
  fetcher_.Serve("https://example.test/defer1.js",
                 "log.push('defer1 ' + document.readyState)");
  fetcher_.Serve("https://example.test/defer2.js", "log.push('defer2')");
  fetcher_.Serve("https://example.test/async.js", "log.push('async')");
  StartLoad(kLifecyclePage);
  EXPECT_EQ((std::vector<std::string>{"installed"}), client_.steps);
  EXPECT_EQ(
      "inline loading,sync, end parsed: false,last inline, sync ran: true,"
      "state interactive",
      Log());
  // The second deferred script arrives first: it still waits for the
  // first. The async one runs as it comes, between them.
  ASSERT_TRUE(fetcher_.Release("https://example.test/defer2.js"));
  RunTasksFor(1);
  EXPECT_EQ(
      "inline loading,sync, end parsed: false,last inline, sync ran: true,"
      "state interactive",
      Log());
  ASSERT_TRUE(fetcher_.Release("https://example.test/async.js"));
  RunTasksFor(1);
  EXPECT_EQ((std::vector<std::string>{"installed"}), client_.steps);
  ASSERT_TRUE(fetcher_.Release("https://example.test/defer1.js"));
  RunTasksFor(1);
  EXPECT_EQ(
      "inline loading,sync, end parsed: false,last inline, sync ran: true,"
      "state interactive,async,defer1 interactive,defer2,dcl,state complete,"
      "load",
      Log());
  EXPECT_EQ((std::vector<std::string>{"installed", "document loaded", "loaded"}),
            client_.steps);
  EXPECT_TRUE(loader_->IsLoadComplete());
  EXPECT_EQ((std::vector<std::string>{
                "sync https://example.test/sync.js",
                "https://example.test/defer1.js",
                "https://example.test/defer2.js",
                "https://example.test/async.js"}),
            fetcher_.requests);
}

TEST_F(DocumentLoaderTest, FailingAndThrowingScriptsDoNotStopTheLoad) {
  fetcher_.Serve("https://example.test/throws.js",
                 "log.push('throws'); throw new Error('bad script')");
  StartLoad(R"HTML(<script>
      window.log = [];
      addEventListener('load', () => log.push('load'));
    </script>
    <script src="missing.js" onerror="log.push('error missing')"
            onload="log.push('load missing')"></script>
    <script src="throws.js" onload="log.push('load throws')"></script>
    <script>log.push('after')</script>
    <script type="text/template">log.push('not a script')</script>
    <script type="module">log.push('module')</script>)HTML");
  RunTasksFor(1);
  // A script that throws still counts as loaded; the page hears its
  // exception on the console.
  EXPECT_EQ("error missing,throws,load throws,after,load", Log());
  bool reported = false;
  for (const auto& message : client().console) {
    if (message.message.find("bad script") != std::string::npos &&
        message.source == "https://example.test/throws.js")
      reported = true;
  }
  EXPECT_TRUE(reported);
}

TEST_F(DocumentLoaderTest, TheLoadEventWaitsForStylesheetsImagesAndInsertedScripts) {
  fetcher_.Serve("https://example.test/style.css", "p { color: red }",
                 "text/css");
  fetcher_.Serve("https://example.test/image.png", "PNG", "image/png");
  fetcher_.Serve("https://example.test/added.js", "log.push('added ran')");
  StartLoad(R"HTML(<link rel="stylesheet" href="style.css">
    <img src="image.png"><img src="image.png">
    <script>
      window.log = [];
      addEventListener('load', () => log.push('load'));
      document.addEventListener('DOMContentLoaded', () => log.push('dcl'));
      const s = document.createElement('script');
      s.src = 'added.js';
      s.onload = () => log.push('added load');
      document.head.append(s);
      const inline = document.createElement('script');
      inline.textContent = "log.push('inline added')";
      document.head.append(inline);
    </script>)HTML");
  RunTasksFor(1);
  EXPECT_EQ("inline added,dcl", Log());
  // One fetch for the image, however often it stands.
  EXPECT_EQ(3u, fetcher_.waiting());
  ASSERT_TRUE(fetcher_.Release("https://example.test/added.js"));
  ASSERT_TRUE(fetcher_.Release("https://example.test/style.css"));
  RunTasksFor(1);
  EXPECT_EQ("inline added,dcl,added ran,added load", Log());
  EXPECT_FALSE(loader_->IsLoadComplete());
  ASSERT_TRUE(fetcher_.Release("https://example.test/image.png"));
  RunTasksFor(1);
  EXPECT_EQ("inline added,dcl,added ran,added load,load", Log());
  ASSERT_NE(nullptr,
            loader_->CachedResource(GURL("https://example.test/style.css")));
  EXPECT_EQ("p { color: red }",
            loader_->CachedResource(GURL("https://example.test/style.css"))->body);
  EXPECT_EQ("image/png",
            loader_->CachedResource(GURL("https://example.test/image.png"))
                ->mime_type);
}

TEST_F(DocumentLoaderTest, ADocumentReplacedWhileLoadingHearsNothingMore) {
  fetcher_.Serve("https://example.test/never.js", "log.push('never')");
  StartLoad(R"HTML(<script>
      window.log = ['first'];
    </script>
    <script defer src="never.js"></script>)HTML");
  // Another document takes the frame before the deferred script arrives.
  frame().LoadHTMLString("<p>other</p>", GURL("https://example.test/other"));
  ASSERT_TRUE(fetcher_.Release("https://example.test/never.js"));
  RunTasksFor(1);
  EXPECT_EQ("undefined", Log());
  EXPECT_EQ((std::vector<std::string>{"installed"}), client_.steps);
}

}  // namespace
}  // namespace blink

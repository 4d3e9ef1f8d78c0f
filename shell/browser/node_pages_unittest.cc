// Pages in real renderer processes with and without Node integration: what
// the page's own scripts can reach, and that a page with Node still loads.
#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "net/base/filename_util.h"
#include "shell/browser/kestrune_browser_client.h"

namespace kestrune {
namespace {

using content::test::PageObserver;

// The application's browser client with the page's Node integration chosen
// by the test.
class NodePagesBrowserClient : public KestruneBrowserClient {
 public:
  void OverrideWebkitPrefs(content::WebContents* web_contents,
                           blink::web_pref::WebPreferences* prefs) override {
    KestruneBrowserClient::OverrideWebkitPrefs(web_contents, prefs);
    prefs->node_integration = node_integration;
  }
  bool node_integration = false;
};

class NodePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(content::test::UseRealRendererProgram());
  }
  void TearDown() override {
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
  }

  // Loads `html` as a file: page and returns its title once loaded.
  std::u16string LoadAndGetTitle(const std::string& html) {
    const base::FilePath path = dir_.GetPath().Append("page.html");
    EXPECT_TRUE(base::WriteFile(path, html));
    page_ = content::WebContents::Create();
    observer_ = std::make_unique<PageObserver>(page_.get());
    page_->GetController().LoadURL(net::FilePathToFileURL(path));
    if (!observer_->RunUntil("loaded", [&] { return observer_->loaded(); }))
      return u"(not loaded)";
    return page_->GetTitle();
  }

  content::BrowserTaskEnvironment environment_;
  NodePagesBrowserClient browser_client_;
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
  base::ScopedTempDir dir_;
  std::unique_ptr<content::WebContents> page_;
  std::unique_ptr<PageObserver> observer_;
};

// What the page's own script sees of Node, joined into its title.
constexpr char kProbe[] =
    "typeof require, typeof process, typeof Buffer, typeof module";

TEST_F(NodePagesTest, APageWithNodeIntegrationRequiresNodeModulesAndReadsFiles) {
  browser_client_.node_integration = true;
  ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("data.txt"), "from disk"));
  // The page's directory is where its relative requires start.
  ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("helper.js"),
                              "module.exports = (x) => 'helped ' + x;"));
  const std::u16string title = LoadAndGetTitle(
      // Set once the document is parsed, which the page hears from Node.
      std::string("<title>t</title><p>body</p><script>const parts = [") +
      kProbe +
      ", process.type, /^.*-[0-9]+$/.test(process.contextId),"
      " process.isMainFrame, process.contextIsolated,"
      " require('os').platform(),"
      " require('fs').readFileSync(require('path').join(__dirname,"
      " 'data.txt'), 'utf8'),"
      " require('./helper')('page'),"
      " __filename === require('path').join(__dirname, 'page.html'),"
      " document.querySelectorAll('p').length,"
      " typeof require('kestrune').crashReporter.getParameters];"
      "process.once('document-end', () => {"
      "  document.title = [...parts, document.readyState].join('|');"
      "});</script><p>later</p>");
  EXPECT_EQ(
      u"function|object|function|object|renderer|true|true|false|linux|"
      u"from disk|helped page|true|1|function|interactive",
      title);
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(NodePagesTest, APageWithoutNodeIntegrationSeesNoNodeGlobals) {
  browser_client_.node_integration = false;
  const std::u16string title = LoadAndGetTitle(
      std::string("<title>t</title><script>document.title = [") + kProbe +
      ", typeof setImmediate, typeof global, typeof __filename].join('|');"
      "</script>");
  EXPECT_EQ(u"undefined|undefined|undefined|undefined|undefined|undefined|"
            u"undefined",
            title);
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(NodePagesTest, AnUnhandledRejectionInAPageWithNodeLeavesTheRendererRunning) {
  browser_client_.node_integration = true;
  LoadAndGetTitle(
      "<script>Promise.reject(new Error('nobody handles this'));"
      "setTimeout(() => { document.title = 'still running' }, 100);</script>");
  ASSERT_TRUE(observer_->RunUntil(
      "title", [&] { return page_->GetTitle() == u"still running"; }));
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(NodePagesTest, NodeIsThereAgainAfterTheFrameNavigates) {
  // The old document's environment goes with its context and the new one
  // gets its own, with the next context id of the process.
  browser_client_.node_integration = true;
  const char kPage[] =
      "<script>document.title = typeof require('os').hostname + ' ' +"
      " process.contextId.split('-').pop()</script>";
  const std::u16string first = LoadAndGetTitle(kPage);
  ASSERT_EQ(0u, first.find(u"function ")) << base::UTF16ToUTF8(first);
  const base::FilePath second_path = dir_.GetPath().Append("second.html");
  ASSERT_TRUE(base::WriteFile(second_path, kPage));
  observer_->Clear();
  page_->GetController().LoadURL(net::FilePathToFileURL(second_path));
  ASSERT_TRUE(observer_->RunUntil("loaded", [&] { return observer_->loaded(); }));
  const std::u16string second = page_->GetTitle();
  ASSERT_EQ(0u, second.find(u"function ")) << base::UTF16ToUTF8(second);
  const auto id = [](const std::u16string& title) {
    return std::stoi(std::string(title.begin() + title.find(u' ') + 1,
                                 title.end()));
  };
  EXPECT_LT(id(first), id(second));
  EXPECT_FALSE(page_->IsCrashed());
}

}  // namespace
}  // namespace kestrune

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

TEST_F(NodePagesTest, ARendererRegistersTheCommonAndRendererModulesOnly) {
  browser_client_.node_integration = true;
  const char* const kModules[] = {
      "kestrune_renderer_ipc",       "kestrune_renderer_web_frame",
      "kestrune_renderer_crash_reporter", "kestrune_common_clipboard",
      "kestrune_common_v8_util",     "kestrune_browser_app",
      "kestrune_browser_base_window", "kestrune_browser_event_emitter",
      "kestrune_utility_parent_port",
  };
  std::string list;
  for (const char* name : kModules)
    list += std::string(list.empty() ? "" : ", ") + "'" + name + "'";
  const std::u16string title = LoadAndGetTitle(
      "<script>document.title = [" + list + "].map(name => {"
      "  try { return typeof process._linkedBinding(name); }"
      "  catch { return 'none'; } }).join(' ');</script>");
  EXPECT_EQ(u"object object object object object none none none none", title);
}

TEST_F(NodePagesTest, APageLoadsOnlyContextAwareAddons) {
  // The older style of addon is refused before any of its code but its
  // registration runs, and refused again when asked again (the library
  // was closed, not left half loaded); the refusal is a plain Error.
  browser_client_.node_integration = true;
  const std::u16string title = LoadAndGetTitle(
      std::string("<script>const load = (file) => {"
                  "  try { return require(file).style; }"
                  "  catch (e) { return `${e.constructor.name}:${e.code}:"
                  "${e.message}`; } };"
                  "document.title = [load('") +
      KESTRUNE_TEST_ADDON_CONTEXT_AWARE + "'), load('" +
      KESTRUNE_TEST_ADDON_LEGACY + "'), load('" + KESTRUNE_TEST_ADDON_LEGACY +
      "')].join('|');</script>");
  const std::string refusal =
      std::string("Error:undefined:Loading non-context-aware native module in "
                  "renderer: '") +
      KESTRUNE_TEST_ADDON_LEGACY + "'. See docs/context-aware-addons.md.";
  EXPECT_EQ("context-aware|" + refusal + "|" + refusal,
            base::UTF16ToUTF8(title));
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(NodePagesTest, ImportInThePagesOwnWorldIsThePageEnginesEvenWithNode) {
  // Node's module loader serves only the framework's isolated world: in
  // the page's world import() resolves against the document as on the
  // web, import.meta is the engine's, and Node's built-in modules are no
  // modules there.
  browser_client_.node_integration = true;
  ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("mod.js"),
                              "export const url = import.meta.url;"));
  const std::u16string title = LoadAndGetTitle(
      "<script>Promise.all(["
      "  import('./mod.js').then(m => m.url === new URL('mod.js',"
      "    location.href).href),"
      "  import('fs').then(() => 'served by Node', e => e.constructor.name),"
      "]).then(parts => { document.title = parts.join('|'); });</script>");
  ASSERT_TRUE(observer_->RunUntil("title", [&] {
    return page_->GetTitle().find(u'|') != std::u16string::npos;
  }));
  EXPECT_EQ(u"true|TypeError", page_->GetTitle());
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(NodePagesTest, AnExceptionThrownInANodeCallbackLeavesNodeWorking) {
  // The exception goes to the process's uncaughtException listeners, else
  // to the console; the callbacks Node was in are left as Node's own
  // uncaught-exception handling leaves them, their "after" hooks run, and
  // Node's next callbacks run as usual.
  browser_client_.node_integration = true;
  struct Case {
    bool after_hook;
    bool listener;
    const char16_t* title;
  } cases[] = {
      {false, false, u"done false true none"},
      {true, false, u"done true true none"},
      {true, true, u"done true true thrown in a callback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "after hook " << c.after_hook
                                    << ", listener " << c.listener);
    LoadAndGetTitle(
        std::string("<script>const hooks = require('async_hooks');"
                    "const afters = []; let thrownIn = -1; let heard = 'none';") +
        (c.after_hook ? "hooks.createHook({ after(id) { afters.push(id); } })"
                        ".enable();"
                      : "") +
        (c.listener ? "process.on('uncaughtException', e => heard = e.message);"
                    : "") +
        "setImmediate(() => { thrownIn = hooks.executionAsyncId();"
        "  throw new Error('thrown in a callback'); });"
        "setTimeout(() => require('fs').readFile(__filename, (error) => {"
        "  document.title = ['done', afters.includes(thrownIn),"
        "    !error && hooks.executionAsyncId() > 0, heard].join(' ');"
        "}), 100);</script>");
    ASSERT_TRUE(observer_->RunUntil("title", [&] {
      return page_->GetTitle().find(u"done") == 0 || page_->IsCrashed();
    }));
    EXPECT_EQ(c.title, page_->GetTitle());
    int reported = 0;
    for (const std::string& line : observer_->log(PageObserver::kLifecycle))
      reported += line.rfind("console Uncaught Error: thrown in a callback", 0) == 0;
    EXPECT_EQ(c.listener ? 0 : 1, reported);
    EXPECT_FALSE(page_->IsCrashed());
  }
}

}  // namespace
}  // namespace kestrune

// Pages of the application in real renderer processes, with the browser
// client the application runs with: documents and scripts from inside
// app.vyrk, and the framework's interfaces of a frame.
#include <memory>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/run_loop.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "net/base/filename_util.h"
#include "shell/browser/extensions/extension_frame_host.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/common/extensions/extensions.mojom.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/vyrk/test_support/archive_builder.h"

namespace kestrune {
namespace {

using content::test::PageObserver;

// Fixture for tests that load documents through the application's own client. Members are
// destroyed in reverse order, so the client's registration goes before the client it points to,
// and the task environment outlasts both.
class PageLoadingTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    // The renderer program is set before any page exists, because the first load is what needs a
    // renderer. ASSERT in SetUp keeps the test body from running when it cannot be set.
    ASSERT_TRUE(content::test::UseRealRendererProgram());
  }
  void TearDown() override {
    // The setting is static, not part of this fixture, so the empty path puts it back before
    // another test in the same program starts.
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
  }

  content::BrowserTaskEnvironment environment_;
  KestruneBrowserClient browser_client_;
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
  base::ScopedTempDir dir_;
};

TEST_F(PageLoadingTest, PagesAndScriptsLoadFromInsideTheArchive) {
  vyrk::test::ArchiveBuilder builder;
  // The scripts run in document order and pass state on through window.ran. lib/app.js creates the
  // array, ../outside.js appends to it, missing.js has no file anywhere, and the inline script
  // reports what is left. Should app.js fail to load, the later scripts would find no array and
  // the expected console line would not appear.
  builder
      .AddFile("index.html",
               "<!DOCTYPE html><title>packed</title><p>one</p><p>two</p>"
               "<script src=\"lib/app.js\"></script>"
               "<script src=\"../outside.js\"></script>"
               "<script src=\"missing.js\"></script>"
               "<script>console.log('after ' + window.ran.join());</script>")
      .AddFile("lib/app.js",
               "window.ran = ['archive'];"
               "document.title += ' ' + document.querySelectorAll('p').length;");
  // The archive sits directly in the temporary directory. From app.vyrk/index.html,
  // "../outside.js" therefore resolves to outside.js next to the archive, a path that leaves it.
  const base::FilePath archive = dir_.GetPath().Append("app.vyrk");
  ASSERT_TRUE(builder.WriteTo(archive));
  // A plain file beside the archive.
  ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("outside.js"),
                              "window.ran.push('beside');"));

  std::unique_ptr<content::WebContents> page = content::WebContents::Create();
  // The observer is attached before the load starts, so that it sees the load from its first
  // event.
  PageObserver observer(page.get());
  // The archive is addressed like a directory: the entry's name is appended to the archive's path
  // and the whole becomes a file: URL.
  const GURL url = net::FilePathToFileURL(archive.Append("index.html"));
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));
  EXPECT_EQ(url, page->GetLastCommittedURL());
  // Both paragraphs stand before the script tag, so app.js counts 2 of them when it runs and turns
  // "packed" into "packed 2".
  EXPECT_EQ(u"packed 2", page->GetTitle());
  // join() puts a comma between the entries, so this one line shows that both scripts ran, in
  // order, and that the missing script did not stop the inline one.
  EXPECT_EQ(1, observer.count("console after archive,beside"));

  // An entry the archive lacks fails as a missing file would.
  observer.Clear();
  const GURL missing = net::FilePathToFileURL(archive.Append("nowhere.html"));
  page->GetController().LoadURL(missing);
  // This waits for finished() and not loaded(), since the navigation is expected to fail.
  ASSERT_TRUE(observer.RunUntil("failed", [&] { return observer.finished(); }));
  // -6 is net::ERR_FILE_NOT_FOUND.
  EXPECT_EQ(1, observer.count("fail " + missing.spec() + " -6"));
  // The failed navigation must not replace the page: the last committed URL is still that of the
  // first document.
  EXPECT_EQ(url, page->GetLastCommittedURL());
}

TEST_F(PageLoadingTest, TheBrowserGetsAHeapSnapshotOfAFramesRenderer) {
  const base::FilePath html = dir_.GetPath().Append("page.html");
  ASSERT_TRUE(base::WriteFile(html, "<title>snap</title>"));
  std::unique_ptr<content::WebContents> page = content::WebContents::Create();
  PageObserver observer(page.get());
  page->GetController().LoadURL(net::FilePathToFileURL(html));
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));

  // TakeHeapSnapshot is called on the main frame's renderer, so the page has to be loaded before
  // the interface is requested.
  mojo::AssociatedRemote<mojom::KestruneRenderer> renderer;
  page->GetPrimaryMainFrame()->GetRemoteAssociatedInterfaces()->GetInterface(
      &renderer);
  const base::FilePath path = dir_.GetPath().Append("page.heapsnapshot");
  // The browser creates the file and hands over only the open handle, so the renderer needs no
  // access to the path. FLAG_CREATE fails if the file already exists.
  base::File file(path, base::File::FLAG_CREATE | base::File::FLAG_WRITE);
  ASSERT_TRUE(file.IsValid());
  // Empty means no reply yet, which keeps a reply of false apart from no reply at all.
  std::optional<bool> success;
  renderer->TakeHeapSnapshot(mojo::WrapPlatformFile(std::move(file)),
                             base::BindOnce([](std::optional<bool>* out,
                                               bool ok) { *out = ok; },
                                            &success));
  ASSERT_TRUE(observer.RunUntil("snapshot", [&] { return success.has_value(); }));
  EXPECT_TRUE(*success);
  std::string snapshot;
  ASSERT_TRUE(base::ReadFileToString(path, &snapshot));
  // find() gives 0 only when the text starts the file, so an empty file or other leading output
  // fails here. The first 40 characters are printed to show what came instead.
  EXPECT_EQ(0u, snapshot.find("{\"snapshot\":")) << snapshot.substr(0, 40);
  EXPECT_FALSE(page->IsCrashed());
}

// The application's client, counting the frames that ask for the
// extensions layer.
class ExtensionAskCountingClient : public KestruneBrowserClient {
 public:
  // The base class registers its binders first, then a counting one is added for
  // ExtensionFrameHost. It still creates the real host, so a frame that does ask is served and not
  // left waiting.
  void RegisterAssociatedInterfaceBindersForRenderFrameHost(
      content::RenderFrameHost& render_frame_host,
      blink::AssociatedInterfaceRegistry& associated_registry) override {
    KestruneBrowserClient::RegisterAssociatedInterfaceBindersForRenderFrameHost(
        render_frame_host, associated_registry);
    // The binder keeps a raw pointer to `asked`, so the client has to outlive the frames whose
    // registries hold it.
    associated_registry.AddInterface<mojom::ExtensionFrameHost>(base::BindRepeating(
        [](int* asked, content::GlobalRenderFrameHostId frame_id,
           mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost> receiver) {
          ++*asked;
          // The frame is kept by id and looked up at each request, because it may be gone by the
          // time a request arrives.
          if (content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id))
            ExtensionFrameHostImpl::Create(frame, std::move(receiver));
        },
        &asked, render_frame_host.GetGlobalId()));
  }
  int asked = 0;
};

// Without an extension loaded in the session, no document (file: ones
// and their frames included) waits on a round trip to the extensions
// layer at its start.
TEST(PageLoadingWithoutExtensionsTest, DocumentsDoNotAskForExtensionSetUp) {
  // This test needs a client of its own, so it does the fixture's setup itself, in the same order:
  // environment, client, registration.
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  ASSERT_TRUE(content::test::UseRealRendererProgram());
  content::BrowserTaskEnvironment environment;
  ExtensionAskCountingClient client;
  content::ScopedContentBrowserClient scoped_client(&client);
  ASSERT_TRUE(base::WriteFile(dir.GetPath().Append("inner.html"),
                              "<script>console.log('inner ran')</script>"));
  const base::FilePath html = dir.GetPath().Append("page.html");
  ASSERT_TRUE(base::WriteFile(html, "<title>plain</title><iframe src=inner.html></iframe>"));
  {
    // The inner scope destroys the observer and the page before the renderer program is reset and
    // before the client goes away.
    std::unique_ptr<content::WebContents> page = content::WebContents::Create();
    PageObserver observer(page.get());
    // The second pass loads the same document again, so that a repeated load is covered as well as
    // the first.
    for (int load = 0; load < 2; ++load) {
      observer.Clear();
      page->GetController().LoadURL(net::FilePathToFileURL(html));
      // Waiting for the inner frame's message as well makes sure that its document has started
      // before the count is checked. Clear() makes the expected count 1 on each pass.
      ASSERT_TRUE(observer.RunUntil("loaded", [&] {
        return observer.loaded() && observer.count("console inner ran") == 1;
      }));
    }
    EXPECT_EQ(u"plain", page->GetTitle());
    // The count covers both loads and both frames, since the client is shared by all of them.
    EXPECT_EQ(0, client.asked);
  }
  content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
}

}  // namespace
}  // namespace kestrune

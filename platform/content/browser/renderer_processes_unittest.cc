// Pages in real renderer processes: the browser side of this test runs
// render process hosts that launch the executable beside the test binary
// as "--type=renderer", and watches what its observers are told.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "base/test_support/scoped_log_capture.h"
#include "base/time/time.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_observer.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "net/base/filename_util.h"
#include "net/base/net_errors.h"

namespace content {
namespace {

using test::PageObserver;

// Gives a test a task environment, a temporary directory for its pages, and the real renderer
// program for the processes it launches. Tests load pages through WebContents and wait on a
// PageObserver, whose log holds what the browser side was told, one line per event.
class RendererProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(test::UseRealRendererProgram());
  }

  // The program and the hang timeouts are set through static functions, so they would outlast the
  // test. Resetting them here keeps the 600 ms timeouts or the misbehaving program of one test out
  // of the next.
  void TearDown() override {
    RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
    RenderProcessHost::SetHangMonitorTimeoutForTesting(base::Seconds(10),
                                                       base::Seconds(1));
  }

  // Returns the file: URL of a page written into the test's directory. A second call with the same
  // name replaces the file, which the loop over hostile pages relies on. The check is an EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  GURL WritePage(const std::string& name, const std::string& html) {
    const base::FilePath path = dir_.GetPath().Append(name);
    EXPECT_TRUE(base::WriteFile(path, html));
    return net::FilePathToFileURL(path);
  }

  BrowserTaskEnvironment environment_;
  base::ScopedTempDir dir_;
};

TEST_F(RendererProcessesTest, APageLoadsInARendererAndReportsItsLife) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  // Declared after the page it was given, so it is destroyed before the page; the other tests keep
  // this order too.
  PageObserver observer(page.get());
  // The title precedes the script, so document.title is already set when the first console line is
  // written. The two listeners then mark DOMContentLoaded and load in the log.
  const GURL url = WritePage(
      "page.html",
      "<!DOCTYPE html><title>Hello there</title>"
      "<script>console.log('ran in ' + document.title);"
      "document.addEventListener('DOMContentLoaded',"
      "  () => console.log('dcl'));"
      "window.addEventListener('load', () => console.log('load'));"
      "</script><p>body</p>");
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));

  RenderFrameHost* frame = page->GetPrimaryMainFrame();
  EXPECT_TRUE(frame->IsRenderFrameLive());
  EXPECT_EQ(url, frame->GetLastCommittedURL());
  EXPECT_EQ(url, page->GetLastCommittedURL());
  EXPECT_NE(base::kNullProcessId, frame->GetProcess()->GetProcessId());
  // The page must live outside the browser's own process, which is the one running this test.
  EXPECT_NE(getpid(), frame->GetProcess()->GetProcessId());
  EXPECT_EQ(u"Hello there", page->GetTitle());
  EXPECT_EQ(1, page->GetController().GetEntryCount());
  // The lifecycle in order, the console messages in the middle. The
  // renderer's frame comes to be once the navigation knows its process.
  EXPECT_EQ((std::vector<std::string>{
                "start " + url.spec(), "frame created", "finish " + url.spec(),
                "title Hello there", "console ran in Hello there",
                "console dcl", "dom content loaded", "console load",
                "finish load " + url.spec(), "onload completed"}),
            observer.log(PageObserver::kLifecycle));
  EXPECT_FALSE(page->IsLoading());
}

// Loads one page with a style sheet, classic, deferred and module scripts, an image and a frame,
// and checks what ran and in which order through the lines they write to the console.
TEST_F(RendererProcessesTest, SubresourcesComeThroughTheBrowsersLoaders) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  WritePage("s.css", "p { color: red }");
  WritePage("d.js", "console.log('defer')");
  // The import makes dep.js run first, so "dep" must come before "module 7"; the 7 shows that the
  // exported value arrived.
  WritePage("m.js", "import { v } from './dep.js'; console.log('module ' + v);");
  WritePage("dep.js", "console.log('dep'); export const v = 7;");
  WritePage("child.html", "<p>child");
  // 2x3 pixels.
  WritePage("pic.png", std::string(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00"
      "\x00\x00\x02\x00\x00\x00\x03\x08\x02\x00\x00\x00\x36\x88\x49\xd6\x00"
      "\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x28"
      "\x14\x00\x44\xd0\x05\xfb\xa4\xcf\xde\x80\x00\x00\x00\x00\x49\x45\x4e"
      "\x44\xae\x42\x60\x82", 73));
  // Each subresource reports itself by a console line: six from the style sheet and the scripts,
  // one each from the image and the frame, and a last one from the window, nine in all. missing.js
  // is not written, so its onerror must fire.
  const GURL url = WritePage(
      "page.html",
      "<!DOCTYPE html><link rel=stylesheet href=s.css onload=\"console.log('css')\">"
      "<script>console.log('after css')</script>"
      "<script src=missing.js onerror=\"console.log('missing error')\"></script>"
      "<script defer src=d.js></script><script type=module src=m.js></script>"
      "<img src=pic.png onload=\"console.log('img ' + this.naturalWidth + 'x' + "
      "this.naturalHeight)\">"
      "<iframe src=child.html onload=\"console.log('iframe load')\"></iframe>"
      "<script>addEventListener('load', () => console.log('load'))</script>");
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));

  std::vector<std::string> console;
  for (const std::string& line : observer.log(PageObserver::kLifecycle)) {
    // Keeps the page's own lines and drops those about failed loads, which would upset the count
    // of nine. The prefix "console " is 8 characters long, so "console css" becomes "css".
    if (line.rfind("console ", 0) == 0 && line.find("Failed to load") == std::string::npos)
      console.push_back(line.substr(8));
  }
  // The style sheet holds the script after it back; the deferred and the
  // module scripts run in order once parsing ended; the image and the
  // frame load when they are in, and the window's load waits for them.
  ASSERT_EQ(9u, console.size()) << base::JoinString(console, " | ");
  // The image and the frame may finish at different points between the scripts, so their lines are
  // taken out and the order of the scripts is checked by itself.
  std::vector<std::string> scripts, subresources;
  // Stops before the last entry, which must be the window's load and is checked separately below:
  // with nine lines, i runs from 0 to 7.
  for (size_t i = 0; i + 1 < console.size(); ++i) {
    (console[i] == "img 2x3" || console[i] == "iframe load" ? subresources
                                                              : scripts)
        .push_back(console[i]);
  }
  EXPECT_EQ((std::vector<std::string>{"css", "after css", "missing error",
                                      "defer", "dep", "module 7"}),
            scripts)
      << base::JoinString(console, " | ");
  // Neither of the two has to finish first; sorting gives them one fixed order to compare with.
  std::sort(subresources.begin(), subresources.end());
  EXPECT_EQ((std::vector<std::string>{"iframe load", "img 2x3"}), subresources);
  EXPECT_EQ("load", console.back());
}

// Each load of the page schedules another reload, so it goes on reloading until the page is
// destroyed. The counts are therefore checked as "at least 2" and not as exact numbers.
TEST_F(RendererProcessesTest, ReloadLoadsThePageAgainInPlace) {
  // A data: top frame may reload what it shows, though it may not navigate
  // to another data: URL.
  const std::string html =
      "<!DOCTYPE html><script>console.log('ran');"
      "addEventListener('load', () => {"
      "  console.log('load'); setTimeout(() => location.reload(), 0); });"
      "</script>";
  // The same markup once from a file and once inside the URL itself, so that both kinds of top
  // frame go through a reload.
  const GURL urls[] = {WritePage("page.html", html),
                       GURL("data:text/html;base64," + base::Base64Encode(html))};
  for (const GURL& url : urls) {
    SCOPED_TRACE(url.scheme());
    std::unique_ptr<WebContents> page = WebContents::Create();
    PageObserver observer(page.get());
    page->GetController().LoadURL(url);
    ASSERT_TRUE(observer.RunUntil(
        "loaded twice", [&] { return observer.count("console load") >= 2; }));
    EXPECT_GE(observer.count("console ran"), 2);
    EXPECT_GE(observer.count("start " + url.spec()), 2);
    // The same document again, in place of its history entry.
    EXPECT_EQ(url, page->GetLastCommittedURL());
    // Two or more loads still leave one entry, because a reload does not add to the history.
    EXPECT_EQ(1, page->GetController().GetEntryCount());
  }
}

// The page tries to leave for another data: URL from its load handler and writes "stayed" 200 ms
// later. Waiting for that line gives a wrongly allowed navigation time to show up in the log
// before the checks.
TEST_F(RendererProcessesTest, ADataTopFrameMayNotNavigateToAnotherDataURL) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  const GURL url(
      "data:text/html;base64," +
      base::Base64Encode("<script>addEventListener('load', () => {"
                         "  location.href = 'data:text/html,other';"
                         "  setTimeout(() => console.log('stayed'), 200); });"
                         "</script>"));
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil(
      "stayed", [&] { return observer.count("console stayed") >= 1; }));
  EXPECT_EQ(url, page->GetLastCommittedURL());
  // The attempt must be refused before it is reported as a started navigation, not fail
  // afterwards.
  EXPECT_EQ(0, observer.count("start data:text/html,other"));
}

TEST_F(RendererProcessesTest, AnIframeShowsItsSrcdoc) {
  // srcdoc wins over src; the document is about:srcdoc, its frame's load
  // event fires once it has loaded, and the window's load waits for it.
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  // This file exists and would write a line of its own, so loading src by mistake would show up as
  // an extra entry in the console list.
  WritePage("child.html", "<script>console.log('src loaded')</script>");
  const GURL url = WritePage(
      "page.html",
      "<!DOCTYPE html><iframe src=child.html srcdoc=\"<p id=p>inside</p>"
      "<script>console.log('srcdoc ' + document.getElementById('p')"
      ".textContent + ' ' + location.href)</script>\""
      " onload=\"console.log('iframe load')\"></iframe>"
      "<script>addEventListener('load', () => console.log('load'))</script>");
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));
  // The list compared below ends with the window's load line, so the test also waits until that
  // line has been logged.
  ASSERT_TRUE(observer.RunUntil(
      "window load", [&] { return observer.count("console load") >= 1; }));
  std::vector<std::string> console;
  for (const std::string& line : observer.log(PageObserver::kLifecycle)) {
    if (line.rfind("console ", 0) == 0)
      console.push_back(line.substr(8));
  }
  EXPECT_EQ((std::vector<std::string>{"srcdoc inside about:srcdoc",
                                      "iframe load", "load"}),
            console)
      << base::JoinString(console, " | ");
}

// Sends one WebContents to a series of URLs that cannot be loaded, and checks for each that
// observers hear of the start, the failure and the finish, with the expected net error.
TEST_F(RendererProcessesTest, FailedNavigationsReportTheNetError) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  struct Case {
    GURL url;
    int error;
  };
  // The first case has a supported scheme but no file. https: and ws: are known schemes that are
  // answered as not implemented, while gopher: is not known at all, and about:nowhere is refused
  // as an invalid URL.
  const Case cases[] = {
      {net::FilePathToFileURL(dir_.GetPath().Append("missing.html")),
       net::ERR_FILE_NOT_FOUND},
      {GURL("https://example.test/"), net::ERR_NOT_IMPLEMENTED},
      {GURL("ws://example.test/"), net::ERR_NOT_IMPLEMENTED},
      {GURL("gopher://example.test/"), net::ERR_UNKNOWN_URL_SCHEME},
      {GURL("about:nowhere"), net::ERR_INVALID_URL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.spec());
    // Without this the finish of the case before would satisfy the wait at once, and its lines
    // would be mixed into the expected list.
    observer.Clear();
    page->GetController().LoadURL(c.url);
    ASSERT_TRUE(observer.RunUntil("finished",
                                  [&] { return observer.finished() > 0; }));
    EXPECT_EQ((std::vector<std::string>{
                  "start " + c.url.spec(),
                  "fail " + c.url.spec() + " " + std::to_string(c.error),
                  "finish " + c.url.spec() + " " + std::to_string(c.error)}),
              observer.log(PageObserver::kNavigation));
  }
  // Nothing was committed, so no renderer was needed.
  EXPECT_EQ(0, page->GetController().GetEntryCount());
  // The frame host exists from the start, but its renderer side has not been made.
  EXPECT_FALSE(page->GetPrimaryMainFrame()->IsRenderFrameLive());
}

// Follows one tab through a navigation within a site, one to another site and one back through
// history, and checks when the frame and the process are kept and when they are replaced.
TEST_F(RendererProcessesTest, ACrossSiteNavigationMovesToANewProcess) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  const GURL first = WritePage("first.html", "<title>first</title>");
  const GURL second = WritePage("second.html", "<title>second</title>");
  page->GetController().LoadURL(first);
  ASSERT_TRUE(observer.RunUntil("first", [&] { return observer.loaded(); }));
  RenderProcessHost* file_process = page->GetPrimaryMainFrame()->GetProcess();
  // The pid is kept as a number because the host may be destroyed once the page has moved to
  // another process, while the pid is still needed to see that process end.
  const base::ProcessId file_pid = file_process->GetProcessId();

  // Same site (every file: URL is one): the same frame, the same process.
  observer.Clear();
  // After the move to another site this pointer is only compared, not followed, since the frame it
  // points to is gone by then. For the same reason the tree node id is read now.
  RenderFrameHost* frame = page->GetPrimaryMainFrame();
  const int frame_tree_node_id = frame->GetFrameTreeNodeId();
  page->GetController().LoadURL(second);
  ASSERT_TRUE(observer.RunUntil("second", [&] { return observer.loaded(); }));
  EXPECT_EQ(frame, page->GetPrimaryMainFrame());
  EXPECT_EQ(file_pid, page->GetPrimaryMainFrame()->GetProcess()->GetProcessId());
  EXPECT_EQ(u"second", page->GetTitle());

  // Another site: a new frame in a new process; the old one goes.
  observer.Clear();
  // A data: URL is not of the same site as the file: pages, so this navigation has to change
  // processes.
  const GURL data("data:text/html,<title>other site</title>");
  page->GetController().LoadURL(data);
  ASSERT_TRUE(observer.RunUntil("data", [&] { return observer.loaded(); }));
  RenderFrameHost* moved = page->GetPrimaryMainFrame();
  EXPECT_NE(file_pid, moved->GetProcess()->GetProcessId());
  EXPECT_EQ(u"other site", page->GetTitle());
  // (The frame before is gone now.)
  EXPECT_NE(frame, moved);
  // The place in the frame tree outlives the frame host that fills it, so the id stays the same
  // although the frame is a new one.
  EXPECT_EQ(frame_tree_node_id, moved->GetFrameTreeNodeId());
  EXPECT_EQ(1, observer.count("frame deleted"));
  // One entry each for the first file, the second file and the data: page.
  EXPECT_EQ(3, page->GetController().GetEntryCount());

  // The old process ends once nothing uses it.
  ASSERT_TRUE(observer.RunUntil("old process gone", [&] {
    // Signal 0 delivers nothing and only asks whether the process exists. The call fails once the
    // process has ended and been reaped, which happens some time after the navigation, hence the
    // wait.
    return kill(file_pid, 0) != 0;
  }));

  // Back to the first file: history moves, and the page moves back.
  observer.Clear();
  // Going back selects an existing entry: the current index becomes 0 and the count stays at 3.
  page->GetController().GoToIndex(0);
  ASSERT_TRUE(observer.RunUntil("back", [&] { return observer.loaded(); }));
  EXPECT_EQ(first, page->GetLastCommittedURL());
  EXPECT_EQ(0, page->GetController().GetCurrentEntryIndex());
  EXPECT_EQ(3, page->GetController().GetEntryCount());
}

// Ends the renderer under a loaded page in two ways, by a requested shutdown and by a crash, and
// checks that each is reported with its own status and that a reload brings the page back.
TEST_F(RendererProcessesTest, AKilledOrCrashedRendererIsReportedAndComesBack) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  PageObserver observer(page.get());
  const GURL url = WritePage("page.html", "<title>alive</title>");
  page->GetController().LoadURL(url);
  ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));

  // The function ends the process of the host it is given; the status is what the page, the host
  // and the observers must all report afterwards.
  struct Case {
    const char* how;
    std::function<void(RenderProcessHost*)> end;
    base::TerminationStatus status;
  };
  const Case cases[] = {
      {"killed", [](RenderProcessHost* host) { EXPECT_TRUE(host->Shutdown(0)); },
       base::TERMINATION_STATUS_PROCESS_WAS_KILLED},
      {"crashed", [](RenderProcessHost* host) { host->ForceCrash(); },
       base::TERMINATION_STATUS_PROCESS_CRASHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    observer.Clear();
    // Fetched anew in each round, because the reload at the end of the round before launched
    // another process.
    RenderProcessHost* host = page->GetPrimaryMainFrame()->GetProcess();
    const base::ProcessId pid = host->GetProcessId();
    c.end(host);
    // The end of the process is reported later than the call that causes it, so the test has to
    // wait for the page to hear of it.
    ASSERT_TRUE(observer.RunUntil("gone", [&] { return page->IsCrashed(); }));
    EXPECT_EQ(c.status, page->GetCrashedStatus());
    EXPECT_EQ((std::vector<std::string>{
                  "frame deleted", "process gone " + std::to_string(c.status),
                  "main frame process gone " + std::to_string(c.status)}),
              observer.log(PageObserver::kProcess));
    EXPECT_FALSE(page->GetPrimaryMainFrame()->IsRenderFrameLive());
    // The host object is still there after its process has died and keeps how it ended.
    EXPECT_EQ(c.status, host->GetTerminationInfo().status);

    // A reload launches the process again.
    observer.Clear();
    page->GetController().Reload(NavigationController::ReloadType::NORMAL,
                                 false);
    ASSERT_TRUE(observer.RunUntil("reloaded", [&] { return observer.loaded(); }));
    EXPECT_FALSE(page->IsCrashed());
    // A different pid shows that a fresh process serves the page and not the one that was ended.
    EXPECT_NE(pid, page->GetPrimaryMainFrame()->GetProcess()->GetProcessId());
    EXPECT_EQ(u"alive", page->GetTitle());
  }
}

// Hangs one page for good and checks that it alone is reported as unresponsive while a page in
// another process loads and stays responsive.
TEST_F(RendererProcessesTest, AHungPageIsToldFromAResponsiveOne) {
  // Set before any renderer is launched and far below the 10 seconds that TearDown() puts back, so
  // that the hang is noticed quickly.
  RenderProcessHost::SetHangMonitorTimeoutForTesting(base::Milliseconds(600),
                                                     base::Milliseconds(100));
  std::unique_ptr<WebContents> hung = WebContents::Create();
  PageObserver hung_observer(hung.get());
  // The endless loop starts from a timer set in the load handler, so the page finishes its load
  // before it stops answering.
  hung->GetController().LoadURL(WritePage(
      "hang.html",
      "<title>hangs</title><script>"
      "window.addEventListener('load', () => setTimeout(() => {"
      "  for (;;) {}"
      "}, 0));</script>"));
  ASSERT_TRUE(hung_observer.RunUntil("unresponsive", [&] {
    return hung_observer.count("unresponsive") > 0;
  }));
  EXPECT_TRUE(hung->GetPrimaryMainFrame()->GetProcess()->IsUnresponsive());

  // Another page, in a process of its own, loads and answers meanwhile.
  std::unique_ptr<WebContents> fine = WebContents::Create();
  PageObserver fine_observer(fine.get());
  fine->GetController().LoadURL(WritePage("fine.html", "<title>fine</title>"));
  ASSERT_TRUE(
      fine_observer.RunUntil("fine", [&] { return fine_observer.loaded(); }));
  EXPECT_EQ(u"fine", fine->GetTitle());
  EXPECT_NE(hung->GetPrimaryMainFrame()->GetProcess(),
            fine->GetPrimaryMainFrame()->GetProcess());
  // Long enough for it to be reported too if it were.
  base::RunLoop wait;
  // 900 ms is longer than the 600 ms timeout, so a renderer that had stopped answering would have
  // been reported by the end of the wait.
  base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE, wait.QuitClosure(), base::Milliseconds(900));
  wait.Run();
  EXPECT_EQ(0, fine_observer.count("unresponsive"));
  // Being unresponsive is a state of its own: the process still runs and the page does not count
  // as crashed.
  EXPECT_FALSE(hung->IsCrashed());

  // A hung renderer is still alive; it ends (killed) when asked.
  EXPECT_TRUE(hung->GetPrimaryMainFrame()->GetProcess()->Shutdown(0));
  ASSERT_TRUE(
      hung_observer.RunUntil("killed", [&] { return hung->IsCrashed(); }));
  EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED,
            hung->GetCrashedStatus());
}

// Runs a well-behaved renderer and a misbehaving one side by side, and checks that the browser
// kills the one that sends the bad message and leaves the other usable.
TEST_F(RendererProcessesTest, ABadMessageEndsOnlyItsRenderer) {
  std::unique_ptr<WebContents> good = WebContents::Create();
  PageObserver good_observer(good.get());
  // Loaded before the program is swapped below, so this page already has a real renderer when the
  // misbehaving one is launched.
  good->GetController().LoadURL(WritePage("good.html", "<title>good</title>"));
  ASSERT_TRUE(good_observer.RunUntil("good", [&] { return good_observer.loaded(); }));

  // A renderer that sends garbage once it has its channel.
  ASSERT_TRUE(test::UseMisbehavingRendererProgram(dir_.GetPath()));
  // Capturing starts before the bad page is loaded, so the message logged at the kill cannot be
  // missed.
  base::test::ScopedLogCapture log;
  std::unique_ptr<WebContents> bad = WebContents::Create();
  PageObserver bad_observer(bad.get());
  bad->GetController().LoadURL(WritePage("bad.html", "<title>bad</title>"));
  ASSERT_TRUE(bad_observer.RunUntil("killed", [&] { return bad->IsCrashed(); }));
  // The browser ends the process itself, so the status is "killed" and not "crashed".
  EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED, bad->GetCrashedStatus());
  bool logged = false;
  // Other messages may have been logged too, so one that contains the text is enough.
  for (const auto& message : log.Take()) {
    logged |= message.text.find("Terminating renderer for bad IPC message: ") !=
              std::string::npos;
  }
  EXPECT_TRUE(logged);

  // The other renderer never noticed.
  ASSERT_TRUE(test::UseRealRendererProgram());
  // Forgets the first load, so that the wait below can only be met by the second one.
  good_observer.Clear();
  good->GetController().LoadURL(WritePage("again.html", "<title>again</title>"));
  ASSERT_TRUE(good_observer.RunUntil("again", [&] { return good_observer.loaded(); }));
  EXPECT_EQ(u"again", good->GetTitle());
  EXPECT_FALSE(good->IsCrashed());
}


// Gives renderers a small script heap, so that a page allocating without
// end reaches its limit soon.
class SmallHeapBrowserClient : public ContentBrowserClient {
 public:
  // The switch hands the flag to V8, which reads the size in megabytes. The child's id is not
  // looked at, so each child process this is called for gets the same limit.
  void AppendExtraCommandLineSwitches(base::CommandLine* command_line,
                                      int child_process_id) override {
    command_line->AppendSwitchASCII("js-flags", "--max-old-space-size=24");
  }
};

// Loads pages that strain or break the parser, the layout or the script engine, one after the
// other in the same browser. Each must load, hang or run out of memory as its case says, and
// afterwards the browser must still load an ordinary page.
TEST_F(RendererProcessesTest, HostilePagesEndAtMostTheirOwnRenderer) {
  RenderProcessHost::SetHangMonitorTimeoutForTesting(base::Milliseconds(600),
                                                     base::Milliseconds(100));
  // Declared before the object that installs it, so the client is still alive when the
  // installation is undone at the end of the test.
  SmallHeapBrowserClient browser_client;
  ScopedContentBrowserClient scoped_client(&browser_client);
  // Opens the tag 100,000 times without closing it. The text is put between "<" and ">", so
  // "table><tr><td" becomes "<table><tr><td>" and opens three elements in each turn.
  auto nested = [](const char* tag) {
    std::string markup;
    for (int i = 0; i < 100000; ++i)
      markup += std::string("<") + tag + ">";
    return markup + "bottom";
  };
  enum class Outcome { kLoads, kHangs, kRunsOutOfMemory };
  struct Case {
    const char* title;
    std::string body;
    Outcome outcome;
  };
  const Case cases[] = {
      {"deep inline nesting", nested("span"), Outcome::kLoads},
      {"deep block nesting", nested("div"), Outcome::kLoads},
      {"deep table nesting", nested("table><tr><td"), Outcome::kLoads},
      // The renderer never answers again, and the page's owner hears of it.
      {"endless loop", "<script>for (;;) {}</script>", Outcome::kHangs},
      {"huge attribute",
       "<p data-x=\"" + std::string(10 * 1024 * 1024, 'x') + "\">p</p>",
       Outcome::kLoads},
      {"malformed markup",
       "</p><table><b><tr><td>a</b></i><<>>&#xD800;<!-- never closed",
       Outcome::kLoads},
      {"throwing script", "<script>throw new Error('x')</script>",
       Outcome::kLoads},
      {"endless allocation",
       "<script>const keep = [];"
       "for (;;) keep.push(new Array(100000).fill(keep.length));</script>",
       Outcome::kRunsOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::unique_ptr<WebContents> page = WebContents::Create();
    PageObserver observer(page.get());
    // The title comes before the hostile body, so it is parsed first and can be checked even where
    // the rest is malformed.
    page->GetController().LoadURL(WritePage(
        "hostile.html", std::string("<title>") + c.title + "</title>" + c.body));
    // A page that only loads slowly may miss a heartbeat on a loaded
    // machine; it is told apart by loading in the end, so only the hang case
    // stops at the first unresponsive notice.
    ASSERT_TRUE(observer.RunUntil("told", [&] {
      return observer.loaded() || page->IsCrashed() ||
             (c.outcome == Outcome::kHangs &&
              observer.count("unresponsive") > 0);
    }));
    // The wait may have ended for another reason than the one expected, for example by a crash of
    // a page that should load, so each branch checks its own outcome again.
    switch (c.outcome) {
      case Outcome::kLoads:
        EXPECT_TRUE(observer.loaded());
        EXPECT_EQ(base::UTF8ToUTF16(c.title), page->GetTitle());
        break;
      case Outcome::kHangs:
        // The notice is given once for the hang, not repeated while it lasts.
        EXPECT_EQ(1, observer.count("unresponsive"));
        EXPECT_FALSE(page->IsCrashed());
        // The loop would not end by itself, so the process is ended here, which also shows that a
        // hung renderer can still be shut down.
        EXPECT_TRUE(page->GetPrimaryMainFrame()->GetProcess()->Shutdown(0));
        ASSERT_TRUE(observer.RunUntil("ended", [&] { return page->IsCrashed(); }));
        break;
      case Outcome::kRunsOutOfMemory:
        EXPECT_TRUE(page->IsCrashed());
        // Running out of memory has a status of its own, apart from the plain crash, and observers
        // are told of it exactly once.
        EXPECT_EQ(base::TERMINATION_STATUS_OOM, page->GetCrashedStatus());
        EXPECT_EQ(1, observer.count(
                         "main frame process gone " +
                         std::to_string(base::TERMINATION_STATUS_OOM)));
        break;
    }
  }
  // The browser goes on serving pages.
  std::unique_ptr<WebContents> after = WebContents::Create();
  PageObserver observer(after.get());
  after->GetController().LoadURL(WritePage("after.html", "<title>after</title>"));
  ASSERT_TRUE(observer.RunUntil("after", [&] { return observer.loaded(); }));
  EXPECT_EQ(u"after", after->GetTitle());
}

}  // namespace
}  // namespace content

/*
 * Lets browser tests choose which renderer program is launched and follow what a page does. The
 * program is either the real one beside the test binary or a script that starts the test binary
 * again, where an environment variable makes a static initializer take over before main.
 * PageObserver turns page callbacks into text lines tagged with kind bits, which tests filter,
 * count or wait for. RunUntil keeps the message loop turning during a wait, so that those
 * callbacks can arrive.
 */
#include "content/test_support/renderer_test_util.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/location.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "base/time/time.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/render_process_host.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace content {
namespace test {

namespace {

constexpr char kMisbehavingVariable[] = "KESTRUNE_TEST_MISBEHAVING_RENDERER";

// The stand-in renderer: this test binary started by the misbehaving
// program's script. It sends, on the channel's primary interface (which the
// browser only calls), a request no browser end takes, and waits.
[[maybe_unused]] const bool g_misbehaving_renderer = [] {
  if (!getenv(kMisbehavingVariable))
    return false;
  // Nothing here opens the channel, so it must already be in place under this handle when the
  // process starts.
  mojo::ScopedMessagePipeHandle channel{mojo::MessagePipeHandle(3)};
  mojo::Message message(0x1234, 0);
  mojo::WriteMessageRaw(channel.get(), message.data(),
                        message.data_num_bytes(), {});
  // Stays alive so that whatever the test sees follows from the message and not from the process
  // exiting by itself.
  for (;;)
    pause();
}();

}  // namespace

// Returns false, with nothing changed, when the program isn't beside the test binary, so the
// caller can tell that it isn't available.
bool UseRealRendererProgram() {
  base::FilePath dir;
  if (!base::PathService::Get(base::DIR_EXE, &dir))
    return false;
  const base::FilePath program = dir.Append("kestrune");
  if (!base::PathExists(program))
    return false;
  RenderProcessHost::SetRendererProgramForTesting(program);
  // Child processes started from now on inherit this. It replaces any earlier value and stays set
  // for the rest of the test process.
  setenv("KESTRUNE_DISABLE_SANDBOX", "1", 1);
  return true;
}

bool UseMisbehavingRendererProgram(const base::FilePath& dir) {
  base::FilePath self;
  if (!base::PathService::Get(base::FILE_EXE, &self))
    return false;
  const base::FilePath script = dir.Append("misbehaving-renderer");
  // For a binary at /out/tests the last script line is: exec '/out/tests' "$@". The exec replaces
  // the shell, so the process id and the inherited descriptors stay the same and the arguments
  // pass through. The chmod is needed because the script is launched as a program.
  if (!base::WriteFile(script, std::string("#!/bin/sh\nexport ") +
                                   kMisbehavingVariable + "=1\nexec '" +
                                   self.value() + "' \"$@\"\n") ||
      chmod(script.value().c_str(), 0755) != 0) {
    return false;
  }
  RenderProcessHost::SetRendererProgramForTesting(script);
  return true;
}

PageObserver::PageObserver(WebContents* web_contents)
    : WebContentsObserver(web_contents) {}

PageObserver::~PageObserver() = default;

// The kinds are bits that can be combined. A line with two kinds is stored once, so the log keeps
// the order of events whichever kinds are asked for.
void PageObserver::Add(int kinds, std::string line) {
  lines_.emplace_back(kinds, std::move(line));
}

std::vector<std::string> PageObserver::log(int kinds) const {
  std::vector<std::string> lines;
  for (const auto& [line_kinds, line] : lines_) {
    // One shared bit is enough: a navigation start, tagged with both kLifecycle and kNavigation,
    // shows up when either is asked for, and once when both are.
    if (line_kinds & kinds)
      lines.push_back(line);
  }
  return lines;
}

// Compares whole lines and ignores their kinds.
int PageObserver::count(const std::string& line) const {
  return static_cast<int>(std::count_if(
      lines_.begin(), lines_.end(),
      [&](const auto& entry) { return entry.second == line; }));
}

void PageObserver::Clear() {
  lines_.clear();
}

int PageObserver::finished() const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [](const auto& entry) {
        return entry.second.compare(0, 7, "finish ") == 0;
      }));
}

// Checks the condition about every 10 ms for up to 30 seconds. One that already holds returns true
// without running the loop; a timeout also marks the test as failed, with the given text in the
// message.
bool PageObserver::RunUntil(const std::string& what,
                            const std::function<bool()>& done) {
  const base::TimeTicks deadline = base::TimeTicks::Now() + base::Seconds(30);
  while (!done() && base::TimeTicks::Now() < deadline) {
    // A RunLoop can run only once, so each pass needs a new one. Other tasks on this thread get
    // their turn until the delayed quit arrives.
    base::RunLoop loop;
    base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE, loop.QuitClosure(), base::Milliseconds(10));
    loop.Run();
  }
  // Asks once more because the last pass may cross the deadline: if the condition came true during
  // it, the wait still succeeded.
  if (done())
    return true;
  ADD_FAILURE() << "timed out waiting for " << what;
  return false;
}

void PageObserver::RenderFrameCreated(RenderFrameHost* render_frame_host) {
  Add(kLifecycle, "frame created");
}

void PageObserver::RenderFrameDeleted(RenderFrameHost* render_frame_host) {
  Add(kProcess, "frame deleted");
}

void PageObserver::PrimaryMainFrameRenderProcessGone(
    base::TerminationStatus status) {
  // The status is logged as its number, so expected lines must contain the number and not a name.
  Add(kProcess, "main frame process gone " + std::to_string(status));
}

void PageObserver::RenderProcessGone(RenderProcessHost* host,
                                     base::TerminationStatus status) {
  Add(kProcess, "process gone " + std::to_string(status));
}

void PageObserver::OnRendererUnresponsive(RenderProcessHost* host) {
  Add(kProcess, "unresponsive");
}

void PageObserver::OnRendererResponsive(RenderProcessHost* host) {
  Add(kProcess, "responsive");
}

void PageObserver::DidStartNavigation(NavigationHandle* navigation_handle) {
  Add(kLifecycle | kNavigation, "start " + navigation_handle->GetURL().spec());
}

void PageObserver::DidFinishNavigation(NavigationHandle* navigation_handle) {
  // A navigation that didn't commit is logged under kNavigation only, with its net error code at
  // the end. A log of kLifecycle alone therefore shows its start but no finish.
  if (navigation_handle->HasCommitted()) {
    Add(kLifecycle | kNavigation,
        "finish " + navigation_handle->GetURL().spec());
  } else {
    Add(kNavigation, "finish " + navigation_handle->GetURL().spec() + " " +
                         std::to_string(navigation_handle->GetNetErrorCode()));
  }
}

void PageObserver::DOMContentLoaded(RenderFrameHost* render_frame_host) {
  Add(kLifecycle, "dom content loaded");
}

void PageObserver::DidFinishLoad(RenderFrameHost* render_frame_host,
                                 const GURL& validated_url) {
  Add(kLifecycle, "finish load " + validated_url.spec());
}

void PageObserver::DocumentOnLoadCompletedInPrimaryMainFrame() {
  Add(kLifecycle, "onload completed");
}

void PageObserver::DidFailLoad(RenderFrameHost* render_frame_host,
                               const GURL& validated_url,
                               int error_code) {
  Add(kNavigation,
      "fail " + validated_url.spec() + " " + std::to_string(error_code));
}

void PageObserver::TitleWasSet(NavigationEntry* entry) {
  // The entry may be null; a question mark then stands for the title, so the event is still
  // logged.
  Add(kLifecycle,
      "title " + (entry ? base::UTF16ToUTF8(entry->GetTitle()) : "?"));
}

void PageObserver::OnDidAddMessageToConsole(RenderFrameHost* source_frame,
                                            int level,
                                            const std::u16string& message,
                                            int line_number,
                                            const std::u16string& source_id) {
  // Only the text is kept, so messages of different levels or sources give the same line if their
  // text is equal.
  Add(kLifecycle, "console " + base::UTF16ToUTF8(message));
}

}  // namespace test
}  // namespace content

#include "content/browser/child_process_launcher.h"

#include <string>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/process/test_support/process_test_util.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// The entry of a process stays in /proc while it runs and while it is a
// zombie; it goes once the process has been reaped.
bool WaitUntilGone(const base::FilePath& proc_entry) {
  const base::TimeTicks guard = base::TimeTicks::Now() + base::test::kHangGuard;
  while (base::PathExists(proc_entry) && base::TimeTicks::Now() < guard)
    base::PlatformThread::Sleep(base::Milliseconds(10));
  return !base::PathExists(proc_entry);
}

TEST(ChildProcessLauncherTest, AChildStillRunningWhenTheIOThreadStopsEndsOnceLetGo) {
  scoped_refptr<ChildProcessHandle> handle;
  {
    BrowserTaskEnvironment environment;
    ChildLaunchJob job;
    job.argv = {"/bin/sleep", "30"};
    GetIOThreadTaskRunner({})->PostTask(
        FROM_HERE, base::BindOnce(
                       [](ChildLaunchJob* job,
                          scoped_refptr<ChildProcessHandle>* handle) {
                         *handle = LaunchChildOnIOThread(
                             job, base::BindOnce(
                                      [](scoped_refptr<ChildProcessHandle>,
                                         ChildProcessTerminationInfo) {}));
                       },
                       &job, &handle));
    environment.RunIOThreadUntilIdle();
    ASSERT_TRUE(handle);
  }
  const base::FilePath proc_entry("/proc/" + std::to_string(handle->pid()));
  // Nothing watches the child any more; whoever holds the handle may still
  // wait for it and signal it, as the browser does at shutdown.
  EXPECT_FALSE(handle->has_exited());
  EXPECT_TRUE(base::PathExists(proc_entry));

  // The last holder lets go: the child ends and is reaped.
  handle.reset();
  EXPECT_TRUE(WaitUntilGone(proc_entry));
}

}  // namespace
}  // namespace content

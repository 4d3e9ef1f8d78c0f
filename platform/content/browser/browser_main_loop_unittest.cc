/*
 * Runs the content main inside the test process with recording browser parts and checks the order
 * of the stages, the threads alive at each, the exit code and the teardown. RunBrowser() wraps the
 * parts in a client and a delegate; the stages then go through Record(), which logs them and runs
 * the test's action. The parts are destroyed before RunBrowser() returns, so tests copy what they
 * need from an action. Cases that need refused threads or untouched GTK state run in a child
 * process.
 */
#include "content/browser/browser_main_loop.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/functional/callback_helpers.h"
#include "base/location.h"
#include "base/process/test_support/process_test_util.h"
#include "base/run_loop.h"
#include "base/synchronization/lock.h"
#include "base/task/current_thread.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/threading/platform_thread.h"
#include "base/threading/test_support/thread_test_util.h"
#include "base/time/time.h"
#include "content/public/app/content_main.h"
#include "content/public/app/content_main_delegate.h"
#include "content/public/browser/browser_main_parts.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/scheme_registry.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Upper bound for a main loop that should quit on its own; only guards
// against a hang.
constexpr base::TimeDelta kHangGuard = base::Seconds(30);

// What the platform had set up when a stage ran.
struct ThreadState {
  bool on_ui = false;
  // Asked of base and not of BrowserThread, so it checks the message pump independently of on_ui.
  bool ui_pump = false;
  bool io_up = false;
  // False for a pool that exists but has not been started.
  bool pool_started = false;

  bool operator==(const ThreadState&) const = default;
};

// gtest prints both sides of a failed comparison with this; without it the values would show as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const ThreadState& s) {
  return os << "{on_ui=" << s.on_ui << " ui_pump=" << s.ui_pump
            << " io_up=" << s.io_up << " pool_started=" << s.pool_started
            << "}";
}

ThreadState CurrentThreadState() {
  ThreadState state;
  state.on_ui = BrowserThread::CurrentlyOn(BrowserThread::UI);
  state.ui_pump = base::CurrentUIThread::IsSet();
  state.io_up = BrowserThread::IsThreadInitialized(BrowserThread::IO);
  base::ThreadPoolInstance* pool = base::ThreadPoolInstance::Get();
  // BrowserMainLoop::Init() creates the pool long before CreateThreads() starts it, so a non-null
  // pool proves nothing yet. A task limit above zero is taken as the sign that it was started.
  state.pool_started =
      pool && pool->GetMaxConcurrentNonBlockedTasksForTesting() > 0;
  return state;
}

// Records every stage with the thread state it saw. By default it quits
// the main loop once the loop first goes idle.
class RecordingParts : public BrowserMainParts {
 public:
  // Result by stage name; a stage that is not listed gives 0. It matters just for the stages that
  // return an int.
  std::map<std::string, int> results;
  bool intercept_main_loop = true;
  // Extra work per stage, run after the stage is recorded.
  std::map<std::string, std::function<void(RecordingParts*)>> actions;

  std::vector<std::string> calls;
  // Keyed by stage, so a stage that ran twice would keep its last state here but appear twice in
  // calls.
  std::map<std::string, ThreadState> states;
  // Null until WillRunMainMessageLoop() sets it. Actions of earlier stages can post a task that
  // runs it, but must not run it themselves.
  base::RepeatingClosure quit_main_loop;
  bool hang_guard_fired = false;
  // Points to a flag of the test, which must outlive the parts; null when the test does not ask.
  bool* destroyed = nullptr;

  ~RecordingParts() override {
    if (destroyed)
      *destroyed = true;
  }

  int PreEarlyInitialization() override {
    return Record("PreEarlyInitialization");
  }
  void PostEarlyInitialization() override { Record("PostEarlyInitialization"); }
  void ToolkitInitialized() override { Record("ToolkitInitialized"); }
  void PreCreateMainMessageLoop() override {
    Record("PreCreateMainMessageLoop");
  }
  void PostCreateMainMessageLoop() override {
    Record("PostCreateMainMessageLoop");
  }
  int PreCreateThreads() override { return Record("PreCreateThreads"); }
  void PostCreateThreads() override { Record("PostCreateThreads"); }
  int PreMainMessageLoopRun() override {
    return Record("PreMainMessageLoopRun");
  }
  // On false, BrowserMainLoop returns before it makes a run loop, so neither
  // WillRunMainMessageLoop() nor OnFirstIdle() follows.
  bool ShouldInterceptMainMessageLoopRun() override {
    Record("ShouldInterceptMainMessageLoopRun");
    return intercept_main_loop;
  }
  void WillRunMainMessageLoop(
      std::unique_ptr<base::RunLoop>& run_loop) override {
    // Taken before Record(), so that this stage's own action can already use it.
    quit_main_loop = run_loop->QuitClosure();
    // Ends a loop that nothing else has quit after 30 seconds. The flag is needed because quitting
    // leaves the exit code as it was: a run that hung would otherwise look like a good one.
    GetUIThreadTaskRunner({})->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(
            [](RecordingParts* parts) {
              parts->hang_guard_fired = true;
              parts->quit_main_loop.Run();
            },
            base::Unretained(this)),
        kHangGuard);
    Record("WillRunMainMessageLoop");
  }
  void OnFirstIdle() override {
    Record("OnFirstIdle");
    // An action for this stage, even an empty one, replaces the default quit; the test must then
    // end the loop by other means.
    if (!actions.count("OnFirstIdle"))
      quit_main_loop.Run();
  }
  void PostMainMessageLoopRun() override { Record("PostMainMessageLoopRun"); }
  void PostDestroyThreads() override { Record("PostDestroyThreads"); }

 private:
  // The log and the state are stored before the action runs, so an action that copies them out
  // gets its own stage too. The result is looked up after the action, which may therefore still
  // set it.
  int Record(const std::string& stage) {
    calls.push_back(stage);
    states[stage] = CurrentThreadState();
    auto action = actions.find(stage);
    if (action != actions.end())
      action->second(this);
    auto result = results.find(stage);
    return result == results.end() ? 0 : result->second;
  }
};

class PartsClient : public ContentBrowserClient {
 public:
  explicit PartsClient(std::unique_ptr<BrowserMainParts> parts)
      : parts_(std::move(parts)) {}

  std::unique_ptr<BrowserMainParts> CreateBrowserMainParts(
      bool is_integration_test) override {
    // Hands the parts over once; a second call would return null.
    return std::move(parts_);
  }

 private:
  std::unique_ptr<BrowserMainParts> parts_;
};

class PartsDelegate : public ContentMainDelegate {
 public:
  explicit PartsDelegate(std::unique_ptr<BrowserMainParts> parts)
      : client_(std::move(parts)) {}

  bool ShouldCreateFeatureList(InvokedIn invoked_in) override { return false; }
  ContentBrowserClient* CreateContentBrowserClient() override {
    // The delegate keeps the client, so it has to live until the content main has returned, as it
    // does in RunBrowser().
    return &client_;
  }

 private:
  PartsClient client_;
};

// The content main fills the process's scheme registry and locks it: a run
// here starts from an empty one, as a new process would, and leaves an empty
// one behind for the tests that come after it.
class ScopedEmptySchemeRegistry {
 public:
  ScopedEmptySchemeRegistry() { GetSchemeRegistry().ResetForTesting(); }
  ScopedEmptySchemeRegistry(const ScopedEmptySchemeRegistry&) = delete;
  ScopedEmptySchemeRegistry& operator=(const ScopedEmptySchemeRegistry&) =
      delete;
  ~ScopedEmptySchemeRegistry() { GetSchemeRegistry().ResetForTesting(); }
};

// Runs the browser process in this process with `parts`. Without a
// display-platform switch of its own, the run stays off any display.
int RunBrowser(std::unique_ptr<BrowserMainParts> parts,
               std::vector<std::string> args = {"--ozone-platform=headless"}) {
  // The program name comes first on a command line, so callers pass switches only.
  args.insert(args.begin(), "kestrune");
  // These locals outlive the run and go in reverse order: the delegate first, with any parts that
  // were never handed out, then the scheme registry guard, then the command line.
  ScopedProcessCommandLine command_line(args);
  ScopedEmptySchemeRegistry schemes;
  PartsDelegate delegate(std::move(parts));
  return ContentMain(ContentMainParams(&delegate));
}

// The log of a complete run; the failure cases below take prefixes of it.
// BrowserMainLoop::CreateMainMessageLoop() has no entry, because it calls nothing on the parts.
const std::vector<std::string> kAllStages = {
    "PreEarlyInitialization",
    "PostEarlyInitialization",
    "ToolkitInitialized",
    "PreCreateMainMessageLoop",
    "PostCreateMainMessageLoop",
    "PreCreateThreads",
    "PostCreateThreads",
    "PreMainMessageLoopRun",
    "ShouldInterceptMainMessageLoopRun",
    "WillRunMainMessageLoop",
    "OnFirstIdle",
    "PostMainMessageLoopRun",
    "PostDestroyThreads",
};

TEST(BrowserMainLoopTest, RunsEveryStageInOrderAroundThreadsAndLoop) {
  auto owned = std::make_unique<RecordingParts>();
  // Good for setting up the parts before the run; it dangles once RunBrowser() has returned.
  RecordingParts* parts = owned.get();
  bool destroyed = false;
  parts->destroyed = &destroyed;
  std::vector<std::string> calls;
  std::map<std::string, ThreadState> states;
  // The parts are gone when the run returns; copy what they saw first.
  parts->actions["PostDestroyThreads"] = [&](RecordingParts* p) {
    // With the check after the run, this pins the parts' end between their last stage and the
    // return of the content main.
    EXPECT_FALSE(destroyed);
    calls = p->calls;
    states = p->states;
    EXPECT_FALSE(p->hang_guard_fired);
  };

  EXPECT_EQ(0, RunBrowser(std::move(owned)));
  EXPECT_TRUE(destroyed);
  EXPECT_THAT(calls, ElementsAreArray(kAllStages));

  // Every stage runs on the UI thread; the thread pool starts after
  // PreCreateThreads, the IO thread is there from PostCreateThreads through
  // PostMainMessageLoopRun, and both are gone by PostDestroyThreads.
  const ThreadState before_threads{true, true, false, false};
  // The fields are, in order, on_ui, ui_pump, io_up and pool_started.
  const ThreadState with_threads{true, true, true, true};
  // Equal to before_threads, but for another reason: the pool was there unstarted then, and now it
  // is gone.
  const ThreadState after_threads{true, true, false, false};
  const std::map<std::string, ThreadState> expected = {
      {"PreEarlyInitialization", before_threads},
      {"PostEarlyInitialization", before_threads},
      {"ToolkitInitialized", before_threads},
      {"PreCreateMainMessageLoop", before_threads},
      {"PostCreateMainMessageLoop", before_threads},
      {"PreCreateThreads", before_threads},
      {"PostCreateThreads", with_threads},
      {"PreMainMessageLoopRun", with_threads},
      {"ShouldInterceptMainMessageLoopRun", with_threads},
      {"WillRunMainMessageLoop", with_threads},
      {"OnFirstIdle", with_threads},
      {"PostMainMessageLoopRun", with_threads},
      {"PostDestroyThreads", after_threads},
  };
  for (const auto& [stage, state] : expected) {
    SCOPED_TRACE(stage);
    // A stage that was never recorded gets a default state here, with all four fields false. That
    // cannot pass, since each expected state has on_ui true.
    EXPECT_EQ(state, states[stage]);
  }

  // Afterwards there is no browser thread to post to.
  EXPECT_FALSE(BrowserThread::IsThreadInitialized(BrowserThread::UI));
  EXPECT_FALSE(
      GetUIThreadTaskRunner({})->PostTask(FROM_HERE, base::DoNothing()));
  EXPECT_FALSE(
      GetIOThreadTaskRunner({})->PostTask(FROM_HERE, base::DoNothing()));
  // The run made the pool itself and so takes it down. BrowserMainLoop would have left alone a
  // pool that existed before.
  EXPECT_EQ(nullptr, base::ThreadPoolInstance::Get());
}

TEST(BrowserMainLoopTest, NonZeroResultEndsStartUpAndBecomesTheExitCode) {
  // Returns the stages up to and including the named one: "PreCreateThreads" gives the first six.
  // A name that is not in the list would give them all.
  auto up_to = [](const std::string& last) {
    std::vector<std::string> stages;
    for (const std::string& stage : kAllStages) {
      stages.push_back(stage);
      if (stage == last)
        break;
    }
    return stages;
  };
  struct Case {
    std::string failing_stage;
    int code;
    std::vector<std::string> expected_calls;
  };
  // Eight stages lead up to the failure. The three around the main loop are left out and the two
  // teardown stages follow, ten calls in all.
  std::vector<std::string> after_pre_main = up_to("PreMainMessageLoopRun");
  after_pre_main.push_back("PostMainMessageLoopRun");
  after_pre_main.push_back("PostDestroyThreads");
  // Anything but 0 counts as a failure, so -2 ends the start just as 3 does and comes back
  // unchanged.
  const Case cases[] = {
      // No thread exists yet: nothing is torn down.
      {"PreEarlyInitialization", 3, up_to("PreEarlyInitialization")},
      {"PreCreateThreads", 4, up_to("PreCreateThreads")},
      // The threads exist: the loop is skipped, teardown still runs.
      {"PreMainMessageLoopRun", 5, after_pre_main},
      {"PreEarlyInitialization", -2, up_to("PreEarlyInitialization")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_stage + " -> " + std::to_string(c.code));
    auto owned = std::make_unique<RecordingParts>();
    owned->results[c.failing_stage] = c.code;
    std::vector<std::string> calls;
    bool destroyed = false;
    owned->destroyed = &destroyed;
    // The parts are gone when the run returns: copy the log in the last
    // stage expected.
    owned->actions[c.expected_calls.back()] = [&calls](RecordingParts* p) {
      calls = p->calls;
    };
    EXPECT_EQ(c.code, RunBrowser(std::move(owned)));
    // Holds for the early exits too: the destructor of BrowserMainLoop drops the parts even when
    // no teardown stage ran.
    EXPECT_TRUE(destroyed);
    EXPECT_THAT(calls, ElementsAreArray(c.expected_calls));
    // When a stage fails before the threads exist, the pool was created but not started; the
    // destructor of BrowserMainLoop takes it down.
    EXPECT_EQ(nullptr, base::ThreadPoolInstance::Get());
  }
}

TEST(BrowserMainLoopTest, AnIOThreadThatCannotStartEndsTheStartWithAMessage) {
  base::test::TempDir dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string log = dir.path() + "/stderr";
  // Created here: the child runs as another user.
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(log_fd, 0);
  const int code = base::test::RunWithThreadsRefused([log_fd] {
    // The message goes to stderr, so the child's stderr is pointed at the file which the parent
    // reads afterwards.
    dup2(log_fd, STDERR_FILENO);
    auto parts = std::make_unique<RecordingParts>();
    bool reached_loop = false;
    // This is the first result stage after CreateThreads(), so reaching it means that the start
    // went on.
    parts->actions["PreMainMessageLoopRun"] = [&reached_loop](RecordingParts*) {
      reached_loop = true;
    };
    const int result = RunBrowser(std::move(parts));
    // The child reports through its exit code: 1 is the result CreateThreads() sets when the IO
    // thread fails, and 2 takes its place if the start went on regardless.
    if (reached_loop)
      return 2;
    return result;
  });
  close(log_fd);
  EXPECT_EQ(1, code) << "2: the start went on without its IO thread";
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(base::FilePath(log), &text));
  EXPECT_THAT(text, HasSubstr("Cannot start the browser's IO thread; the "
                              "limit on processes and threads (ulimit -u) "
                              "may be too low."));
}

TEST(BrowserMainLoopTest, ResultCodeSetWhileRunningIsTheExitCode) {
  auto parts = std::make_unique<RecordingParts>();
  parts->actions["WillRunMainMessageLoop"] = [](RecordingParts* p) {
    // ASSERT_TRUE leaves just this lambda, not the test. The code would then stay 0, and the check
    // for 7 below fails as well.
    ASSERT_TRUE(BrowserMainLoop::GetInstance());
    BrowserMainLoop::GetInstance()->SetResultCode(7);
  };
  EXPECT_EQ(7, RunBrowser(std::move(parts)));
  // The destructor clears the instance, which lets the next test create its own loop.
  EXPECT_EQ(nullptr, BrowserMainLoop::GetInstance());
}

TEST(BrowserMainLoopTest, PartsThatDeclineTheLoopGoStraightToTeardown) {
  auto owned = std::make_unique<RecordingParts>();
  // Declining the loop is not a failure: the exit code stays 0, and because the threads were
  // created, both teardown stages still run.
  owned->intercept_main_loop = false;
  std::vector<std::string> calls;
  owned->actions["PostDestroyThreads"] = [&calls](RecordingParts* p) {
    calls = p->calls;
  };
  EXPECT_EQ(0, RunBrowser(std::move(owned)));
  EXPECT_THAT(calls,
              ElementsAre("PreEarlyInitialization", "PostEarlyInitialization",
                          "ToolkitInitialized", "PreCreateMainMessageLoop",
                          "PostCreateMainMessageLoop", "PreCreateThreads",
                          "PostCreateThreads", "PreMainMessageLoopRun",
                          "ShouldInterceptMainMessageLoopRun",
                          "PostMainMessageLoopRun", "PostDestroyThreads"));
}

TEST(BrowserMainLoopTest, WithoutPartsThereIsNoBrowserToRun) {
  class NoPartsDelegate : public ContentMainDelegate {
   public:
    ContentBrowserClient* CreateContentBrowserClient() override {
      return &client_;
    }
    // The base client supplies no parts, so BrowserMainLoop::Init() returns false before it
    // creates a thread pool.
    ContentBrowserClient client_;
  };
  // No headless switch is needed here, since the run ends before the toolkit stage.
  ScopedProcessCommandLine command_line({"kestrune"});
  ScopedEmptySchemeRegistry schemes;
  NoPartsDelegate delegate;
  EXPECT_EQ(0, ContentMain(ContentMainParams(&delegate)));
  EXPECT_EQ(nullptr, base::ThreadPoolInstance::Get());
  EXPECT_FALSE(BrowserThread::IsThreadInitialized(BrowserThread::UI));
}

// Where a task ran, as seen from inside it.
struct TaskSite {
  // Tells a task that never ran from one that ran on an unexpected thread; the other flags are
  // false in both cases.
  bool ran = false;
  bool on_io = false;
  bool on_ui = false;
  bool io_pump = false;
  std::string thread_name;
};

// Has to be called within the task itself, because the other fields describe the calling thread.
TaskSite HereSite() {
  TaskSite site;
  site.ran = true;
  site.on_io = BrowserThread::CurrentlyOn(BrowserThread::IO);
  site.on_ui = BrowserThread::CurrentlyOn(BrowserThread::UI);
  site.io_pump = base::CurrentIOThread::IsSet();
  site.thread_name = base::PlatformThread::GetName();
  return site;
}

TEST(BrowserMainLoopTest, IOTasksRunOnTheIOThreadAndReplyOnUI) {
  auto owned = std::make_unique<RecordingParts>();
  TaskSite early_task;
  TaskSite io_task;
  TaskSite reply;
  // Two threads write to this without a lock. That works because early and io run one after the
  // other on the IO thread, and the reply starts only when io has finished.
  std::vector<std::string> order;
  // Both start as true, so the false expected at the end can only come from the action having run.
  bool post_after_stop = true;
  bool io_initialized_after_stop = true;

  // Posted before the IO thread exists: kept and run once it does.
  owned->actions["PreEarlyInitialization"] = [&](RecordingParts*) {
    EXPECT_TRUE(GetIOThreadTaskRunner({})->PostTask(
        FROM_HERE, base::BindOnce(
                       [](TaskSite* site, std::vector<std::string>* order) {
                         *site = HereSite();
                         order->push_back("early");
                       },
                       &early_task, &order)));
  };
  // Posted from the UI thread, so the reply comes back to it. quit_main_loop is still unset at
  // this stage, but the reply runs inside the main loop, after WillRunMainMessageLoop() has set
  // it.
  owned->actions["PreMainMessageLoopRun"] = [&](RecordingParts* p) {
    EXPECT_TRUE(GetIOThreadTaskRunner({})->PostTaskAndReply(
        FROM_HERE,
        base::BindOnce(
            [](TaskSite* site, std::vector<std::string>* order) {
              *site = HereSite();
              order->push_back("io");
            },
            &io_task, &order),
        base::BindOnce(
            [](TaskSite* site, std::vector<std::string>* order,
               RecordingParts* parts) {
              *site = HereSite();
              order->push_back("reply");
              parts->quit_main_loop.Run();
            },
            &reply, &order, p)));
  };
  // The reply quits the loop, not the first idle moment.
  owned->actions["OnFirstIdle"] = [](RecordingParts*) {};
  owned->actions["PostDestroyThreads"] = [&](RecordingParts* p) {
    EXPECT_FALSE(p->hang_guard_fired);
    // The IO thread has been stopped and detached by now, so the post is refused instead of being
    // queued as it was before the thread started.
    post_after_stop =
        GetIOThreadTaskRunner({})->PostTask(FROM_HERE, base::DoNothing());
    io_initialized_after_stop =
        BrowserThread::IsThreadInitialized(BrowserThread::IO);
  };

  EXPECT_EQ(0, RunBrowser(std::move(owned)));

  // The early task must look just like the later one: waiting for the thread to start does not
  // change where it runs.
  for (const TaskSite* io_site : {&early_task, &io_task}) {
    EXPECT_TRUE(io_site->ran);
    EXPECT_TRUE(io_site->on_io);
    EXPECT_FALSE(io_site->on_ui);
    EXPECT_TRUE(io_site->io_pump);
    EXPECT_EQ(kIOThreadName, io_site->thread_name);
  }
  EXPECT_TRUE(reply.ran);
  EXPECT_TRUE(reply.on_ui);
  EXPECT_FALSE(reply.on_io);
  EXPECT_THAT(order, ElementsAre("early", "io", "reply"));
  EXPECT_FALSE(post_after_stop);
  EXPECT_FALSE(io_initialized_after_stop);
}

TEST(BrowserMainLoopTest, RefusesToRunOnAThreadThatHasATaskExecutor) {
  // Binds a task executor to this thread before the run, which must then give up with 1.
  BrowserTaskEnvironment task_environment;
  auto owned = std::make_unique<RecordingParts>();
  bool stage_ran = false;
  // The first stage of all, so if it does not run, none did.
  owned->actions["PreEarlyInitialization"] = [&](RecordingParts*) {
    stage_ran = true;
  };
  EXPECT_EQ(1, RunBrowser(std::move(owned)));
  EXPECT_FALSE(stage_ran);
  // The environment's threads are untouched.
  EXPECT_TRUE(BrowserThread::CurrentlyOn(BrowserThread::UI));
  // A task is still accepted, so the refused run did not detach the environment's IO thread on its
  // way out.
  EXPECT_TRUE(
      GetIOThreadTaskRunner({})->PostTask(FROM_HERE, base::DoNothing()));
}

TEST(BrowserTaskEnvironmentTest, ProvidesBothBrowserThreads) {
  // Declared outside the block because the tasks fill them while the environment lives and the
  // checks read them after it is gone.
  TaskSite io_task;
  TaskSite reply;
  {
    BrowserTaskEnvironment task_environment;
    EXPECT_TRUE(BrowserThread::CurrentlyOn(BrowserThread::UI));
    EXPECT_TRUE(GetIOThreadTaskRunner({})->PostTaskAndReply(
        FROM_HERE,
        base::BindOnce([](TaskSite* site) { *site = HereSite(); }, &io_task),
        base::BindOnce(
            [](TaskSite* site, base::OnceClosure quit) {
              *site = HereSite();
              std::move(quit).Run();
            },
            &reply, task_environment.QuitClosure())));
    // Returns when the reply runs the quit closure; both sites are filled by then.
    task_environment.RunUntilQuit();
  }
  EXPECT_TRUE(io_task.on_io);
  EXPECT_EQ(kIOThreadName, io_task.thread_name);
  EXPECT_TRUE(reply.on_ui);
  // The environment has ended with the block, and the thread is no longer the UI thread.
  EXPECT_FALSE(BrowserThread::CurrentlyOn(BrowserThread::UI));
  EXPECT_FALSE(
      GetIOThreadTaskRunner({})->PostTask(FROM_HERE, base::DoNothing()));
}

// GTK state can only be observed once per process, so each case runs the
// browser in a child process of its own.
class BrowserMainLoopToolkitTest : public ::testing::Test {
 protected:
  // In this style gtest starts the test binary afresh for each EXPECT_EXIT instead of only
  // forking, so the child inherits no GTK or thread state. Code ahead of the EXPECT_EXIT runs
  // again in the child.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// What ToolkitInitialized saw, checked in the child; its exit status tells
// the parent. `expect_backend` null: no display expected.
[[noreturn]] void RunBrowserAndCheckToolkit(std::vector<std::string> args,
                                            const char* expect_backend) {
  // Starts as true, so a run that never reaches the first stage fails the check; the other flags
  // start as false.
  bool display_before = true;
  bool display_at_toolkit_stage = false;
  bool loop_says_initialized = false;
  std::string backend;
  auto parts = std::make_unique<RecordingParts>();
  // This stage comes before InitializeToolkit(), so a display found here would have been opened by
  // something other than the toolkit step.
  parts->actions["PreEarlyInitialization"] = [&](RecordingParts*) {
    display_before = gdk_display_get_default() != nullptr;
  };
  parts->actions["ToolkitInitialized"] = [&](RecordingParts*) {
    GdkDisplay* display = gdk_display_get_default();
    display_at_toolkit_stage = display != nullptr;
    // The GObject type name tells the backend, for example GdkX11Display on X11.
    if (display)
      backend = G_OBJECT_TYPE_NAME(display);
    loop_says_initialized =
        BrowserMainLoop::GetInstance()->is_toolkit_initialized();
  };
  const int exit_code = RunBrowser(std::move(parts), std::move(args));

  // The exit code must be 0 in both cases: a browser that finds no display goes on without one.
  bool ok = exit_code == 0 && !display_before;
  // With a backend expected, GDK, the loop and the type name must all agree. With null, neither
  // GDK nor the loop may report a display.
  if (expect_backend) {
    ok = ok && display_at_toolkit_stage && loop_says_initialized &&
         backend == expect_backend;
  } else {
    ok = ok && !display_at_toolkit_stage && !loop_says_initialized;
  }
  if (!ok) {
    fprintf(stderr, "exit=%d before=%d at_stage=%d initialized=%d backend=%s\n",
            exit_code, display_before, display_at_toolkit_stage,
            loop_says_initialized, backend.c_str());
  }
  // _exit() skips the flushing and the exit handlers of a normal exit, so the output is flushed by
  // hand.
  fflush(stderr);
  _exit(ok ? 0 : 1);
}

TEST_F(BrowserMainLoopToolkitTest, InitialisesGtkOnTheChosenX11Display) {
  const char* display = getenv("DISPLAY");
  // A DISPLAY that is set but empty counts as no display.
  if (!display || !*display)
    GTEST_SKIP() << "needs an X display";
  EXPECT_EXIT(
      RunBrowserAndCheckToolkit({"--ozone-platform=x11"}, "GdkX11Display"),
      ::testing::ExitedWithCode(0), "");
}

// The environment is changed inside the child, so each case starts from the parent's own settings.
// In the first two cases GTK tries to open a display and fails; the second passes no switches,
// which leaves the choice of backend to GDK. In the third, SelectGdkBackend() returns false and
// GTK is not initialised.
TEST_F(BrowserMainLoopToolkitTest, RunsWithoutGtkWhenNoDisplayCanBeOpened) {
  // The Wayland choice does not fall back to the X display that exists.
  EXPECT_EXIT(
      {
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", "/nonexistent-kestrune-runtime-dir", 1);
        RunBrowserAndCheckToolkit({"--ozone-platform=wayland"}, nullptr);
      },
      ::testing::ExitedWithCode(0), "");
  // Nothing to connect to at all.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", "/nonexistent-kestrune-runtime-dir", 1);
        RunBrowserAndCheckToolkit({}, nullptr);
      },
      ::testing::ExitedWithCode(0), "");
  // The headless choice never opens one, even when one is there.
  EXPECT_EXIT(RunBrowserAndCheckToolkit({"--ozone-platform=headless"}, nullptr),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace content

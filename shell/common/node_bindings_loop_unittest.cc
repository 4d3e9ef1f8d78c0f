// The libuv loop driven from a GLib-based UI thread: a real loop, a real
// Node environment and a UI task environment on the default main context.

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/platform_thread.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/node_bindings.h"
#include "shell/common/test_support/node_test_environment.h"
#include "shell/common/uv_loop_activator.h"

namespace kestrune {
namespace {

// Hang guards only: nothing here is expected to take this long.
constexpr base::TimeDelta kHangGuard = base::Seconds(30);

template <typename Handle>
void CloseAndDelete(Handle* handle) {
  uv_close(reinterpret_cast<uv_handle_t*>(handle), [](uv_handle_t* closed) {
    delete reinterpret_cast<Handle*>(closed);
  });
}

class NodeLoopIntegrationTest : public gin::V8Test {
 public:
  void Quit() {
    ++quit_calls_;
    if (quit_)
      quit_.Run();
  }

 protected:
  virtual NodeBindings::ProcessKind Kind() const {
    return NodeBindings::ProcessKind::kWorker;
  }

  void SetUp() override {
    gin::V8Test::SetUp();
    bindings_ = NodeBindings::Create(Kind());
    node_env_ = std::make_unique<test::TestNodeEnvironment>(
        isolate(), bindings_->uv_loop(), platform());
    bindings_->set_polled_environment(node_env_->env(), node_env_->context());
    InstallFunction("__quit",
                    base::BindRepeating(&NodeLoopIntegrationTest::Quit,
                                        base::Unretained(this)));
  }

  void TearDown() override {
    // The environment goes first, as its owners do it: nothing polls it
    // afterwards, and its handles are closed before the loop is.
    bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());
    node_env_.reset();
    bindings_.reset();
    gin::V8Test::TearDown();
  }

  void StartLoop() {
    bindings_->StartEmbedThread();
    bindings_->StartPolling();
  }

  // Lets the UI thread settle until the embed thread sits in a poll, so that
  // what follows starts while libuv is idle.
  bool WaitUntilEmbedThreadPolls(NodeBindings* bindings) {
    const base::TimeTicks give_up = base::TimeTicks::Now() + kHangGuard;
    while (base::TimeTicks::Now() < give_up) {
      task_environment_.RunUntilIdle();
      if (bindings->IsEmbedThreadPollingForTesting())
        return true;
      base::PlatformThread::Sleep(base::Milliseconds(1));
    }
    return false;
  }

  // Runs the UI thread until Quit(); false when the hang guard ended it.
  bool RunUntilQuit() {
    base::RunLoop run_loop;
    auto timed_out = std::make_shared<bool>(false);
    quit_ = run_loop.QuitClosure();
    task_environment_.GetMainThreadTaskRunner()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(
            [](std::shared_ptr<bool> timed_out, base::RepeatingClosure quit) {
              *timed_out = true;
              quit.Run();
            },
            timed_out, run_loop.QuitClosure()),
        kHangGuard);
    run_loop.Run();
    quit_.Reset();
    return !*timed_out;
  }

  void PostUiTask(base::OnceClosure task) {
    task_environment_.GetMainThreadTaskRunner()->PostTask(FROM_HERE,
                                                          std::move(task));
  }

  // Makes `closure` callable from the environment's scripts as `name()`.
  void InstallFunction(const char* name, base::RepeatingClosure closure) {
    closures_.push_back(std::move(closure));
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Context> context = node_env_->context();
    v8::Local<v8::Function> function =
        v8::Function::New(
            context,
            [](const v8::FunctionCallbackInfo<v8::Value>& info) {
              static_cast<base::RepeatingClosure*>(
                  info.Data().As<v8::External>()->Value())
                  ->Run();
            },
            v8::External::New(isolate(), &closures_.back()))
            .ToLocalChecked();
    context->Global()
        ->Set(context,
              v8::String::NewFromUtf8(isolate(), name).ToLocalChecked(),
              function)
        .Check();
  }

  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::MainThreadType::UI};
  std::unique_ptr<NodeBindings> bindings_;
  std::unique_ptr<test::TestNodeEnvironment> node_env_;
  base::RepeatingClosure quit_;
  int quit_calls_ = 0;
  std::list<base::RepeatingClosure> closures_;
};

TEST_F(NodeLoopIntegrationTest, UvTimerStartedFromUiTaskFires) {
  StartLoop();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));

  auto* timer = new uv_timer_t;
  uv_timer_init(bindings_->uv_loop(), timer);
  timer->data = this;
  PostUiTask(base::BindOnce(
      [](uv_timer_t* timer) {
        uv_timer_start(
            timer,
            [](uv_timer_t* fired) {
              static_cast<NodeLoopIntegrationTest*>(fired->data)->Quit();
            },
            10, 0);
      },
      timer));
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_EQ(quit_calls_, 1);
  CloseAndDelete(timer);
}

TEST_F(NodeLoopIntegrationTest, ScriptTimerScheduledFromUiTaskFires) {
  StartLoop();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));

  // Outside any Node callback: nothing but the UI thread's own loop sees
  // that Node started its timer.
  PostUiTask(base::BindOnce(
      [](test::TestNodeEnvironment* node_env) {
        EXPECT_EQ(node_env->Run("setTimeout(() => __quit(), 20); 'scheduled'"),
                  "scheduled");
      },
      node_env_.get()));
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_EQ(quit_calls_, 1);
}

TEST_F(NodeLoopIntegrationTest, AsyncSendRunsLibuvOnTheUiThread) {
  StartLoop();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));

  struct Seen {
    NodeLoopIntegrationTest* test;
    base::PlatformThreadId thread = base::kInvalidThreadId;
  } seen{this};
  auto* async = new uv_async_t;
  uv_async_init(bindings_->uv_loop(), async, [](uv_async_t* handle) {
    auto* seen = static_cast<Seen*>(handle->data);
    seen->thread = base::PlatformThread::CurrentId();
    seen->test->Quit();
  });
  async->data = &seen;
  // Its watcher joins libuv's backend on the next run.
  bindings_->WakeupEmbedThreadIfNeeded();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));

  std::thread sender([async] { uv_async_send(async); });
  EXPECT_TRUE(RunUntilQuit());
  sender.join();
  EXPECT_EQ(seen.thread, base::PlatformThread::CurrentId());
  CloseAndDelete(async);
}

TEST_F(NodeLoopIntegrationTest, PollingResumesWhenAnEnvironmentIsSetAgain) {
  StartLoop();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));
  bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());

  auto* timer = new uv_timer_t;
  uv_timer_init(bindings_->uv_loop(), timer);
  timer->data = this;
  uv_timer_start(
      timer,
      [](uv_timer_t* fired) {
        static_cast<NodeLoopIntegrationTest*>(fired->data)->Quit();
      },
      0, 0);
  bindings_->WakeupEmbedThreadIfNeeded();
  // The embed thread's wake-up finds no environment: libuv does not run.
  for (int i = 0; i < 50; ++i) {
    task_environment_.RunUntilIdle();
    base::PlatformThread::Sleep(base::Milliseconds(1));
  }
  EXPECT_EQ(quit_calls_, 0);

  bindings_->set_polled_environment(node_env_->env(), node_env_->context());
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_EQ(quit_calls_, 1);
  CloseAndDelete(timer);
}

TEST_F(NodeLoopIntegrationTest, ActivateUvLoopRunsNextTicksPromptly) {
  StartLoop();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));
  auto activator = std::make_unique<UvLoopActivator>(bindings_->uv_loop());
  bindings_->WakeupEmbedThreadIfNeeded();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(bindings_.get()));

  PostUiTask(base::BindOnce(
      [](test::TestNodeEnvironment* node_env, UvLoopActivator* activator,
         v8::Isolate* isolate) {
        node_env->Run(
            "process.nextTick(() => { globalThis.ticked = true; "
            "__quit(); })");
        v8::HandleScope handle_scope(isolate);
        v8::Context::Scope context_scope(node_env->context());
        activator->ActivateUvLoop(isolate);
        activator->ActivateUvLoop(isolate);
        EXPECT_EQ(activator->pending_count_for_testing(), 1u);
      },
      node_env_.get(), activator.get(), isolate()));
  EXPECT_TRUE(RunUntilQuit());
  EXPECT_EQ(node_env_->Run("globalThis.ticked"), "true");
  EXPECT_EQ(activator->pending_count_for_testing(), 0u);

  // A context without a Node environment has nothing to activate.
  activator->ActivateUvLoop(isolate());
  EXPECT_EQ(activator->pending_count_for_testing(), 0u);
}

TEST_F(NodeLoopIntegrationTest, ShutdownWhileEmbedThreadWaitsReturns) {
  // A second object on its own, otherwise idle loop: its embed thread
  // blocks in the poll without any timeout.
  std::unique_ptr<NodeBindings> idle =
      NodeBindings::Create(NodeBindings::ProcessKind::kWorker);
  idle->set_polled_environment(node_env_->env(), node_env_->context());
  idle->StartEmbedThread();
  idle->StartPolling();
  ASSERT_TRUE(WaitUntilEmbedThreadPolls(idle.get()));

  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!done_changed.wait_for(lock, std::chrono::seconds(60),
                               [&] { return done; })) {
      ADD_FAILURE() << "destroying NodeBindings hung";
      std::abort();
    }
  });
  idle->set_polled_environment(nullptr, v8::Local<v8::Context>());
  idle.reset();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  done_changed.notify_one();
  watchdog.join();

  // A wake-up that raced with the shutdown is dropped, not run.
  task_environment_.RunUntilIdle();
}

// Threads count towards the process limits; a thread that cannot be made
// is reported instead of ending the process, and nothing is left half set
// up: a later start works and the object still goes away cleanly.
TEST(NodeEmbedThreadStartTest, RefusedThreadIsReported) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<NodeBindings> bindings =
        NodeBindings::Create(NodeBindings::ProcessKind::kWorker);
    struct rlimit old_stack, old_space;
    if (getrlimit(RLIMIT_STACK, &old_stack) != 0 ||
        getrlimit(RLIMIT_AS, &old_space) != 0) {
      _exit(10);
    }
    // The thread's stack is sized from the stack limit: make it larger
    // than what the address-space limit leaves, and larger than any stack
    // this process kept from the threads it was forked from.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1)
      _exit(11);
    fclose(statm);
    const rlim_t used = static_cast<rlim_t>(pages) * getpagesize();
    struct rlimit stack = old_stack;
    stack.rlim_cur = 256 << 20;
    if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < stack.rlim_cur)
      _exit(12);
    struct rlimit space = old_space;
    space.rlim_cur = used + (64 << 20);
    if (setrlimit(RLIMIT_STACK, &stack) != 0 ||
        setrlimit(RLIMIT_AS, &space) != 0) {
      _exit(13);
    }
    const bool refused = !bindings->StartEmbedThread();
    if (setrlimit(RLIMIT_AS, &old_space) != 0 ||
        setrlimit(RLIMIT_STACK, &old_stack) != 0) {
      _exit(14);
    }
    if (!refused)
      _exit(2);
    if (!bindings->StartEmbedThread())
      _exit(3);
    bindings.reset();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status))
      << "child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "2: the thread was not refused; 3: a later start failed";
}

class NodeLoopBrowserStartupTest : public NodeLoopIntegrationTest {
 protected:
  NodeBindings::ProcessKind Kind() const override {
    return NodeBindings::ProcessKind::kBrowser;
  }

  void SetUp() override {
    NodeLoopIntegrationTest::SetUp();
    InstallFunction("__appCodeLoaded",
                    base::BindRepeating(&NodeBindings::MarkAppCodeLoaded,
                                        base::Unretained(bindings_.get())));
  }
};

TEST_F(NodeLoopBrowserStartupTest, PumpsUntilAppCodeLoaded) {
  // The long timer keeps the loop alive; only the report ends the pump.
  node_env_->Run(
      "setTimeout(() => __appCodeLoaded(), 5);"
      "globalThis.guard = setTimeout(() => {"
      "  globalThis.guardFired = true; __appCodeLoaded(); }, 30000);");
  bindings_->RunUntilAppCodeLoaded();
  EXPECT_TRUE(bindings_->app_code_loaded());
  EXPECT_EQ(node_env_->Run("globalThis.guardFired === true"), "false");
  node_env_->Run("clearTimeout(globalThis.guard)");
}

TEST_F(NodeLoopBrowserStartupTest, StopsWhenShuttingDownOrIdle) {
  bool shutting_down = true;
  // Hang guard for the pump, which blocks inside libuv: after a while the
  // watchdog reports shutdown and sends an async handle that ends the
  // current libuv run.
  std::atomic<bool> gave_up{false};
  bindings_->set_browser_shutting_down_callback(base::BindRepeating(
      [](const bool* shutting_down, const std::atomic<bool>* gave_up) {
        return *shutting_down || gave_up->load();
      },
      &shutting_down, &gave_up));
  auto* nudge = new uv_async_t;
  uv_async_init(bindings_->uv_loop(), nudge, [](uv_async_t*) {});
  uv_unref(reinterpret_cast<uv_handle_t*>(nudge));
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!done_changed.wait_for(lock, std::chrono::seconds(60),
                               [&] { return done; })) {
      gave_up = true;
      uv_async_send(nudge);
    }
  });

  node_env_->Run("globalThis.guard = setTimeout(() => {}, 30000);");
  bindings_->RunUntilAppCodeLoaded();
  EXPECT_FALSE(bindings_->app_code_loaded());

  // Nothing alive in the loop: libuv's run returns and so does the pump.
  shutting_down = false;
  node_env_->Run("clearTimeout(globalThis.guard)");
  bindings_->RunUntilAppCodeLoaded();
  EXPECT_FALSE(bindings_->app_code_loaded());

  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  done_changed.notify_one();
  watchdog.join();
  EXPECT_FALSE(gave_up) << "the pump ran on with nothing alive";
  CloseAndDelete(nudge);
  uv_run(bindings_->uv_loop(), UV_RUN_NOWAIT);
}

}  // namespace
}  // namespace kestrune

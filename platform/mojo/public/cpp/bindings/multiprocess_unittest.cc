/*
 * Checks calls over a message pipe whose two ends are held by a parent and its forked child. The
 * child serves one end until told to quit; the parent sends an echo, a file descriptor, a second
 * pipe end and a synchronous call, then checks the close reason and the exit code. The pipe is
 * created before the fork so that both processes inherit it.
 */
#include <glib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/functional/bind.h"
#include "base/process/process.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace mojo {
namespace {

using test::EchoAndWait;
using test::RecordingTestService;
using test::RunWithHangGuard;
using test::TestService;

constexpr int kChildQuit = 0;
constexpr int kChildLostParent = 10;

// The forked child: serves TestService on `pipe` until told to quit. Runs
// on a fresh GLib context so that nothing of the parent's loop state is
// shared across the fork.
int RunChild(ScopedMessagePipeHandle pipe) {
  GMainContext* context = g_main_context_new();
  // Only the quit callback replaces this value, so a loop ended by a disconnect returns 10 and the
  // parent's last check fails.
  int exit_code = kChildLostParent;
  {
    base::SingleThreadTaskExecutor executor(base::MessagePumpType::DEFAULT,
                                            context);
    RecordingTestService service("child:");
    service.Bind(PendingReceiver<TestService>(std::move(pipe)));
    base::RunLoop loop;
    service.set_on_quit(base::BindOnce(
        [](int* exit_code, base::OnceClosure quit, uint32_t) {
          *exit_code = kChildQuit;
          std::move(quit).Run();
        },
        &exit_code, loop.QuitClosure()));
    // The parent going away (or failing) ends the child too.
    service.receiver().set_disconnect_handler(loop.QuitClosure());
    loop.Run();
  }
  // The inner scope has already destroyed the service and the executor, which was given this
  // context, so the reference is dropped last.
  g_main_context_unref(context);
  return exit_code;
}

TEST(MojoMultiprocessTest, RemoteAndReceiverAcrossAFork) {
  MessagePipe pipe;
  ASSERT_TRUE(pipe.handle0.is_valid());
  // Forking comes before the parent sets up its task environment, so the child inherits no running
  // loop from this test.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A copy of the parent's end kept here would hold the pipe open, and the child would not
    // notice the parent going away.
    pipe.handle0.reset();
    // _exit() keeps the child from returning into the test runner and skips the exit handlers and
    // stdio buffers inherited from the parent.
    _exit(RunChild(std::move(pipe.handle1)));
  }
  // For the same reason the parent drops the child's end, so that it can see the child close.
  pipe.handle1.reset();
  base::Process child(pid);

  {
    base::test::SingleThreadTaskEnvironment environment;
    Remote<TestService> remote(
        PendingRemote<TestService>(std::move(pipe.handle0), 0));
    EXPECT_EQ("child:hello", EchoAndWait(remote, "hello"));

    // A descriptor: the child reads the file we opened.
    base::RunLoop read_loop;
    bool ok = false;
    std::string contents;
    remote->ReadFile(
        WrapPlatformFile(test::CreateFileWithContents("from the parent")),
        base::BindOnce(
            [](bool* ok_out, std::string* out, base::OnceClosure quit, bool ok,
               const std::string& contents) {
              *ok_out = ok;
              *out = contents;
              std::move(quit).Run();
            },
            &ok, &contents, read_loop.QuitClosure()));
    ASSERT_TRUE(RunWithHangGuard(read_loop));
    EXPECT_TRUE(ok);
    EXPECT_EQ("from the parent", contents);

    // A pipe end: bound in the child, used from here.
    Remote<TestService> second;
    // The new remote is used without waiting for the child to bind its receiver; the call waits in
    // the pipe until then.
    remote->BindReceiver(second.BindNewPipeAndPassReceiver());
    EXPECT_EQ("child:second", EchoAndWait(second, "second"));

    // A synchronous call into the other process.
    std::string out;
    ASSERT_TRUE(remote->EchoSync("sync", &out));
    EXPECT_EQ("child:sync", out);

    // The child closes with a reason; both pipes hear it.
    struct Seen {
      uint32_t reason = 0;
      std::string description;
    } main_seen, second_seen;
    base::RunLoop main_closed;
    base::RunLoop second_closed;
    // base::BindOnce() takes lambdas without captures, so the result slot and the quit closure are
    // passed as bound arguments.
    auto record = [](Seen* seen, base::OnceClosure quit, uint32_t reason,
                     const std::string& description) {
      seen->reason = reason;
      seen->description = description;
      std::move(quit).Run();
    };
    // Both handlers are installed before Quit() is sent, so they are in place when the pipes
    // close.
    remote.set_disconnect_with_reason_handler(
        base::BindOnce(record, &main_seen, main_closed.QuitClosure()));
    second.set_disconnect_with_reason_handler(
        base::BindOnce(record, &second_seen, second_closed.QuitClosure()));
    remote->Quit(3);
    // The two pipes may close in either order. If the second handler fires while the first loop
    // runs, its quit closure is remembered and the second Run() returns at once.
    ASSERT_TRUE(RunWithHangGuard(main_closed));
    ASSERT_TRUE(RunWithHangGuard(second_closed));
    EXPECT_EQ(3u, main_seen.reason);
    EXPECT_EQ("quit", main_seen.description);
    EXPECT_EQ(3u, second_seen.reason);
  }

  int exit_code = -1;
  // The scope above has closed the parent's ends, so a child still serving sees a disconnect and
  // can exit by itself. One that hangs for 60 seconds is killed, then waited for so that no zombie
  // remains.
  if (!child.WaitForExitWithTimeout(base::Seconds(60), &exit_code)) {
    kill(pid, SIGKILL);
    child.WaitForExit(&exit_code);
    FAIL() << "the child did not exit";
  }
  EXPECT_EQ(kChildQuit, exit_code);
}

}  // namespace
}  // namespace mojo

/*
 * Drives the name-keyed binder maps with real message pipes: a test registers binders, offers a
 * generic receiver through TryBind, then checks which callback ran, on which thread, and whether
 * the receiver was consumed. Typed binders go through a conversion that checks the interface name,
 * while generic ones get the receiver as it came.
 */
#include "mojo/public/cpp/bindings/binder_map.h"

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"

namespace mojo {
namespace {

using test::RecordingTestService;
using test::TestService;

TEST(MojoBinderMapTest, BindsByInterfaceName) {
  base::test::SingleThreadTaskEnvironment environment;
  RecordingTestService service("bound:");
  BinderMap map;
  // The binder keeps a raw pointer to `service`, which is declared before the map and so outlives
  // it.
  map.Add<TestService>(base::BindRepeating(
      [](RecordingTestService* service, PendingReceiver<TestService> receiver) {
        service->Bind(std::move(receiver));
      },
      &service));
  EXPECT_TRUE(map.Contains(TestService::Name_));
  EXPECT_FALSE(map.Contains("some.other.Interface"));

  Remote<TestService> remote;
  GenericPendingReceiver receiver(remote.BindNewPipeAndPassReceiver());
  ASSERT_EQ(std::string(TestService::Name_), *receiver.interface_name());
  ASSERT_TRUE(map.TryBind(&receiver));
  // Success moves the receiver into the binder, so the caller's object is left empty.
  EXPECT_FALSE(receiver.is_valid());
  EXPECT_EQ("bound:x", test::EchoAndWait(remote, "x"));

  // Unknown name: refused and left untouched for another map to try.
  MessagePipe pipe;
  GenericPendingReceiver unknown("some.other.Interface",
                                 std::move(pipe.handle0));
  EXPECT_FALSE(map.TryBind(&unknown));
  EXPECT_TRUE(unknown.is_valid());

  // Has neither pipe nor name, so TryBind returns false before it looks anything up.
  GenericPendingReceiver empty;
  EXPECT_FALSE(map.TryBind(&empty));
}

TEST(MojoBinderMapTest, GenericBindersAndConversions) {
  base::test::SingleThreadTaskEnvironment environment;
  std::vector<std::string> seen;
  BinderMap map;
  map.Add("a.Interface", base::BindRepeating(
                             [](std::vector<std::string>* seen,
                                GenericPendingReceiver receiver) {
                               seen->push_back(*receiver.interface_name());
                             },
                             &seen));
  MessagePipe pipe;
  GenericPendingReceiver receiver("a.Interface", std::move(pipe.handle0));
  // With no task runner given, the binder runs inside TryBind and `seen` can be checked at once.
  EXPECT_TRUE(map.TryBind(&receiver));
  EXPECT_EQ(std::vector<std::string>{"a.Interface"}, seen);

  // Converting to a typed receiver checks the name.
  MessagePipe other;
  GenericPendingReceiver named("a.Interface", std::move(other.handle0));
  // A failed As() leaves the pipe with the generic receiver, which stays usable under its real
  // name.
  EXPECT_FALSE(named.As<TestService>().is_valid());
  EXPECT_TRUE(named.is_valid());
  PendingReceiver<TestService> typed(std::move(named));
  EXPECT_FALSE(typed.is_valid());
}

TEST(MojoBinderMapTest, BinderWithTaskRunnerRunsThere) {
  base::test::SingleThreadTaskEnvironment environment;
  base::Thread thread("binder thread");
  ASSERT_TRUE(thread.StartAndWaitForTesting());
  base::RunLoop loop;
  bool on_thread = false;
  BinderMapWithContext<int> map;
  int seen_context = 0;
  // The runner is passed twice: bound into the callback for the thread check, and as the last
  // argument, which makes the map post the binding there.
  map.Add<TestService>(
      base::BindRepeating(
          [](scoped_refptr<base::SingleThreadTaskRunner> runner,
             bool* on_thread, int* seen_context, base::RepeatingClosure quit,
             int context, PendingReceiver<TestService> receiver) {
            *on_thread = runner->BelongsToCurrentThread();
            *seen_context = context;
            // Quits last, because the main thread reads both results as soon as its loop ends.
            quit.Run();
          },
          thread.task_runner(), &on_thread, &seen_context, loop.QuitClosure()),
      thread.task_runner());
  Remote<TestService> remote;
  GenericPendingReceiver receiver(remote.BindNewPipeAndPassReceiver());
  // True here means only that the task was posted, with 42 bound into it; the loop below waits for
  // it to run.
  ASSERT_TRUE(map.TryBind(42, &receiver));
  ASSERT_TRUE(test::RunWithHangGuard(loop));
  EXPECT_TRUE(on_thread);
  EXPECT_EQ(42, seen_context);
  // Joins the thread while the locals its task pointed to still exist.
  thread.Stop();
}

}  // namespace
}  // namespace mojo

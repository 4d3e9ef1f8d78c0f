#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "base/threading/thread.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"

namespace mojo {
namespace {

using test::RecordingTestService;
using test::RunWithHangGuard;
using test::TestRecord;
using test::TestService;

// The receiving side of the calls, living on its own thread: a service, and
// a remote back to the main thread on another pipe.
struct WorkerSide {
  std::unique_ptr<RecordingTestService> service;
  Remote<TestService> back;
};

class MojoSyncCallTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.StartAndWaitForTesting()); }

  void TearDown() override {
    RunOnWorker(base::BindOnce([](WorkerSide* side) {
      side->service.reset();
      side->back.reset();
    }));
    worker_.Stop();
  }

  void RunOnWorker(base::OnceCallback<void(WorkerSide*)> task) {
    test::RunAndWait(worker_.task_runner(),
                     base::BindOnce(std::move(task), &side_));
  }

  // Binds the worker's service to `receiver`, and its remote back to
  // `back`. Before each synchronous reply the worker runs `before_reply`.
  void StartWorker(PendingReceiver<TestService> receiver,
                   PendingRemote<TestService> back,
                   base::RepeatingCallback<void(WorkerSide*)> before_reply) {
    RunOnWorker(base::BindOnce(
        [](PendingReceiver<TestService> receiver,
           PendingRemote<TestService> back,
           base::RepeatingCallback<void(WorkerSide*)> before_reply,
           WorkerSide* side) {
          side->service = std::make_unique<RecordingTestService>("worker:");
          side->service->Bind(std::move(receiver));
          if (back.is_valid())
            side->back.Bind(std::move(back));
          side->service->set_before_sync_reply(
              base::BindRepeating(before_reply, side));
        },
        std::move(receiver), std::move(back), std::move(before_reply)));
  }

  base::test::SingleThreadTaskEnvironment environment_;
  base::Thread worker_{"mojo sync worker"};
  WorkerSide side_;
};

TEST_F(MojoSyncCallTest, ReturnsTheReplyWhileOtherMessagesWait) {
  RecordingTestService main_service;
  Remote<TestService> remote;
  StartWorker(
      remote.BindNewPipeAndPassReceiver(),
      [&] {
        PendingRemote<TestService> back;
        main_service.Bind(back.InitWithNewPipeAndPassReceiver());
        return back;
      }(),
      base::BindRepeating([](WorkerSide* side) {
        // A message on another pipe, sent before the reply.
        side->back->Notify(77);
      }));

  // An asynchronous call first: its reply arrives before the synchronous
  // one, and must wait.
  bool async_replied = false;
  std::string async_name;
  base::RunLoop async_loop;
  TestRecord record;
  record.name = "async";
  remote->Echo(std::move(record),
               base::BindOnce(
                   [](bool* replied, std::string* name, base::OnceClosure quit,
                      TestRecord reply) {
                     *replied = true;
                     *name = reply.name;
                     std::move(quit).Run();
                   },
                   &async_replied, &async_name, async_loop.QuitClosure()));

  std::string out;
  ASSERT_TRUE(remote->EchoSync("sync", &out));
  EXPECT_EQ("worker:sync", out);
  // Nothing was dispatched during the wait, on this pipe or another one.
  EXPECT_FALSE(async_replied);
  EXPECT_TRUE(main_service.notifications().empty());

  ASSERT_TRUE(RunWithHangGuard(async_loop));
  EXPECT_EQ("worker:async", async_name);

  base::RunLoop notified;
  main_service.set_on_notify(notified.QuitClosure());
  if (main_service.notifications().empty()) {
    ASSERT_TRUE(RunWithHangGuard(notified));
  }
  EXPECT_EQ(std::vector<int32_t>{77}, main_service.notifications());

  // Several in a row, each answered in turn.
  for (const char* text : {"a", "b", "c"}) {
    ASSERT_TRUE(remote->EchoSync(text, &out));
    EXPECT_EQ(std::string("worker:") + text, out);
  }
}

TEST_F(MojoSyncCallTest, FailsWhenThePipeClosesBeforeTheReply) {
  Remote<TestService> remote;
  StartWorker(remote.BindNewPipeAndPassReceiver(), PendingRemote<TestService>(),
              base::BindRepeating([](WorkerSide* side) {
                // Gone without answering; the reply callback then sends
                // nothing.
                side->service->receiver().ResetWithReason(5, "no answer");
              }));
  base::RunLoop disconnected;
  uint32_t reason = 0;
  remote.set_disconnect_with_reason_handler(base::BindOnce(
      [](uint32_t* out, base::OnceClosure quit, uint32_t reason,
         const std::string&) {
        *out = reason;
        std::move(quit).Run();
      },
      &reason, disconnected.QuitClosure()));

  std::string out = "untouched";
  EXPECT_FALSE(remote->EchoSync("hello", &out));
  EXPECT_EQ("untouched", out);
  // The disconnect itself is reported afterwards, with its reason.
  ASSERT_TRUE(RunWithHangGuard(disconnected));
  EXPECT_EQ(5u, reason);
  EXPECT_FALSE(remote->EchoSync("again", &out));
}

}  // namespace
}  // namespace mojo

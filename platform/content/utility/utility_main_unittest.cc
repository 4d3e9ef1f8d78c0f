/*
 * Runs RunUtilityProcess() inside the test process, with a message pipe standing in for the
 * browser's end. Each case queues a notification before the run; the service answers it by noting
 * its thread and releasing the process with the notified value. The exit code thus shows that the
 * message reached the service, and the noted thread shows where it ran. A second test checks the
 * factory's refusals directly.
 */
#include "content/utility/utility_main.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/threading/platform_thread.h"
#include "content/public/browser/service_process_host.h"
#include "content/public/common/content_switches.h"
#include "content/public/utility/content_utility_client.h"
#include "content/public/utility/service_factory.h"
#include "content/public/utility/utility_thread.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/test_support/test_service.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace content {
namespace {

using mojo::test::TestService;

// Which thread ran the service, for the test to look at afterwards.
base::PlatformThreadId g_service_thread = base::kInvalidThreadId;

// Runs until it is notified, then releases the process with the value.
std::unique_ptr<mojo::test::RecordingTestService> MakeReleasingService(
    mojo::PendingReceiver<TestService> receiver) {
  // The raw pointer is bound into a callback that the service itself holds, so it cannot outlive
  // the service.
  auto service = std::make_unique<mojo::test::RecordingTestService>();
  mojo::test::RecordingTestService* raw = service.get();
  service->Bind(std::move(receiver));
  service->set_on_notify(base::BindRepeating(
      [](mojo::test::RecordingTestService* service) {
        g_service_thread = base::PlatformThread::CurrentId();
        UtilityThread::Get()->ReleaseProcess(service->notifications().back());
      },
      raw));
  return service;
}

// Registers the same service in just one of the two factories, so a case can choose the thread it
// runs on.
class TestClient : public ContentUtilityClient {
 public:
  explicit TestClient(bool on_io_thread) : on_io_thread_(on_io_thread) {}
  void RegisterIOThreadServices(ServiceFactory& services) override {
    if (on_io_thread_)
      services.Add(&MakeReleasingService);
  }
  void RegisterMainThreadServices(ServiceFactory& services) override {
    if (!on_io_thread_)
      services.Add(&MakeReleasingService);
  }

 private:
  const bool on_io_thread_;
};

TEST(UtilityMainTest, RunsTheRequestedServiceUntilItReleasesTheProcess) {
  struct Case {
    const char* description;
    bool pipe_switch;
    bool valid_pipe;
    std::string sub_type;
    bool io_thread;
    // Also the value sent in the notification. The service cases use 5 and 6, which cannot be
    // mistaken for the 0 and 1 that RunUtilityProcess() returns by itself.
    int expected_exit_code;
  };
  const Case cases[] = {
      {"no service pipe: nothing to host", false, false, "", false, 0},
      {"pipe switch naming no open descriptor", true, false, TestService::Name_,
       false, 1},
      {"service this process cannot run", true, true, "other.mojom.Service",
       false, 1},
      {"main-thread service", true, true, TestService::Name_, false, 5},
      {"IO-thread service", true, true, TestService::Name_, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // The global outlives a case, so it is reset; otherwise an earlier service run would show up
    // in this one.
    g_service_thread = base::kInvalidThreadId;
    mojo::MessagePipe pipe;
    base::CommandLine command_line(base::FilePath("utility"));
    command_line.AppendSwitchASCII(switches::kServiceName, c.sub_type);
    if (c.pipe_switch) {
      // The descriptor number is read while the pipe still owns it. The invalid case names 999,
      // which is expected not to be open in the test process.
      command_line.AppendSwitchASCII(
          switches::kServicePipe,
          std::to_string(c.valid_pipe ? pipe.handle1.get().value() : 999));
    }
    if (c.valid_pipe) {
      // Gives up ownership without closing, because the descriptor is now the one the command line
      // hands to RunUtilityProcess(); closing it here as well would hit it twice.
      ASSERT_TRUE(pipe.handle1.release().is_valid());
    }
    // Waits in the pipe until the service reads it.
    mojo::Message notify =
        mojo::test::BuildNotifyRequestForTesting(c.expected_exit_code);
    ASSERT_EQ(MOJO_RESULT_OK,
              mojo::WriteMessageRaw(pipe.handle0.get(), notify.data(),
                                    notify.data_num_bytes(), {}));

    TestClient client(c.io_thread);
    EXPECT_EQ(c.expected_exit_code, RunUtilityProcess(&client, command_line));
    // Codes above 1 can only come from the service, so it must have run; with 0 or 1 it must not
    // have. The run's main thread is this test's thread, so a different id means the IO thread.
    if (c.expected_exit_code > 1) {
      EXPECT_NE(base::kInvalidThreadId, g_service_thread);
      EXPECT_EQ(c.io_thread,
                g_service_thread != base::PlatformThread::CurrentId());
    } else {
      EXPECT_EQ(base::kInvalidThreadId, g_service_thread);
    }
    // No utility thread outlives the run.
    EXPECT_EQ(nullptr, UtilityThread::Get());
  }
}

TEST(UtilityMainTest, FactoryRunsOnlyWhatItKnows) {
  ServiceFactory factory;
  factory.Add(&MakeReleasingService);
  EXPECT_EQ(std::vector<std::string>{TestService::Name_},
            factory.GetServiceNamesForTesting());

  mojo::MessagePipe unknown;
  EXPECT_FALSE(factory.RunService(mojo::GenericPendingReceiver(
      "other.mojom.Service", std::move(unknown.handle1))));
  // An empty receiver, with neither name nor pipe, is refused like an unknown name.
  EXPECT_FALSE(factory.RunService(mojo::GenericPendingReceiver()));
  // Refused receivers must not leave a service instance behind.
  EXPECT_EQ(0u, factory.instance_count_for_testing());
}

}  // namespace
}  // namespace content

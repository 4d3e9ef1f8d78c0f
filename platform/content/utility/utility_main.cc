/*
 * Hosts one service in a child process. RunUtilityProcess() takes the inherited pipe, starts an IO
 * thread, fills one service factory per thread and hands the pipe to the first factory that knows
 * the requested name. It then blocks in the main loop until ReleaseProcess() posts the quit
 * closure. The services are torn down before the IO thread stops, and the released exit code is
 * returned.
 */
#include "content/utility/utility_main.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/thread.h"
#include "content/common/inherited_message_pipe.h"
#include "content/public/browser/service_process_host.h"
#include "content/public/common/content_switches.h"
#include "content/public/utility/content_utility_client.h"
#include "content/public/utility/service_factory.h"
#include "content/public/utility/utility_thread.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "services/network/network_service_impl.h"

namespace content {

namespace {

UtilityThread* g_utility_thread = nullptr;

class UtilityThreadImpl : public UtilityThread {
 public:
  UtilityThreadImpl(scoped_refptr<base::SingleThreadTaskRunner> main_runner,
                    base::RepeatingClosure quit)
      : main_runner_(std::move(main_runner)), quit_(std::move(quit)) {}
  ~UtilityThreadImpl() override = default;

  void ReleaseProcess(int exit_code) override {
    // The first code wins: after ReleaseProcess(5), a later ReleaseProcess(0) still exits with 5.
    if (!exit_code_)
      exit_code_ = exit_code;
    // The service may still be inside its own call; the loop quits after.
    main_runner_->PostTask(FROM_HERE, quit_);
  }

  int exit_code() const { return exit_code_.value_or(0); }

 private:
  const scoped_refptr<base::SingleThreadTaskRunner> main_runner_;
  const base::RepeatingClosure quit_;
  std::optional<int> exit_code_;
};

}  // namespace

UtilityThread::UtilityThread() {
  g_utility_thread = this;
}

UtilityThread::~UtilityThread() {
  // Clears the pointer only if it is still this object's, so that a newer instance stays
  // registered.
  if (g_utility_thread == this)
    g_utility_thread = nullptr;
}

// static
UtilityThread* UtilityThread::Get() {
  return g_utility_thread;
}

int RunUtilityProcess(ContentUtilityClient* client,
                      const base::CommandLine& command_line) {
  if (!command_line.HasSwitch(switches::kServicePipe))
    return 0;
  mojo::ScopedMessagePipeHandle pipe =
      TakeInheritedMessagePipe(command_line, switches::kServicePipe);
  if (!pipe.is_valid()) {
    LOG(ERROR) << "utility process without a usable service pipe";
    return 1;
  }
  const std::string service_name =
      command_line.GetSwitchValueASCII(switches::kServiceName);

  // Created before the IO thread and the run loop, since the loop and the task runner given to
  // utility_thread depend on it.
  base::SingleThreadTaskExecutor main_executor(base::MessagePumpType::UI);
  base::Thread io_thread("ChildIOThread");
  base::Thread::Options io_options;
  io_options.message_pump_type = base::MessagePumpType::IO;
  if (!io_thread.StartWithOptions(std::move(io_options))) {
    LOG(ERROR) << "cannot start the utility process's IO thread";
    return 1;
  }

  base::RunLoop run_loop;
  UtilityThreadImpl utility_thread(main_executor.task_runner(),
                                   run_loop.QuitClosure());

  auto main_services = std::make_unique<ServiceFactory>();
  // Made, used and destroyed on the IO thread.
  auto io_services = std::make_unique<ServiceFactory>();
  // The network service runs on the main thread, whose GLib context its
  // sessions use; the process ends with the browser's connection.
  main_services->Add(+[](mojo::PendingReceiver<network::mojom::NetworkService>
                             receiver) {
    // The disconnect handler looks the thread up when it fires, so it does nothing once the
    // UtilityThread is gone.
    return std::make_unique<network::NetworkServiceImpl>(
        std::move(receiver), base::BindOnce([] {
          if (UtilityThread* thread = UtilityThread::Get())
            thread->ReleaseProcess(0);
        }));
  });
  // The client is optional; without one, only the network service can be run.
  if (client) {
    client->RegisterMainThreadServices(*main_services);
    client->RegisterIOThreadServices(*io_services);
  }

  mojo::GenericPendingReceiver receiver(service_name, std::move(pipe));
  bool running = false;
  // The main-thread factory is asked first, so a name registered in both runs on the main thread.
  // The receiver is moved only once a factory has said it can run it.
  if (main_services->CanRunService(receiver)) {
    running = main_services->RunService(std::move(receiver));
  } else if (io_services->CanRunService(receiver)) {
    // The task writes to `running` and `started` on this stack frame, so this thread must wait
    // until the task has signalled. The wait also makes the result visible here before it is read.
    base::WaitableEvent started;
    io_thread.task_runner()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](ServiceFactory* services, mojo::GenericPendingReceiver receiver,
               bool* running, base::WaitableEvent* started) {
              *running = services->RunService(std::move(receiver));
              started->Signal();
            },
            io_services.get(), std::move(receiver), &running, &started));
    started.Wait();
  }
  if (!running) {
    LOG(ERROR) << "this utility process cannot run the service \""
               << service_name << "\"";
    return 1;
  }

  run_loop.Run();

  // Services are destroyed while utility_thread is still in scope, so UtilityThread::Get() remains
  // valid in their destructors.
  main_services.reset();
  // The empty task exists only to own the factory: it is freed with the task on the IO thread,
  // where its services ran. It has to be posted before Stop(), which lets tasks already queued
  // finish and then joins the thread.
  io_thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce([](std::unique_ptr<ServiceFactory> services) {},
                                std::move(io_services)));
  io_thread.Stop();
  return utility_thread.exit_code();
}

}  // namespace content

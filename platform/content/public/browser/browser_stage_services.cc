#include "content/public/browser/browser_stage_services.h"

#include <utility>

#include "base/check.h"
#include "base/no_destructor.h"
#include "base/threading/platform_thread.h"

namespace content {

namespace {

// What the stand-ins keep between calls.
struct ServiceState {
  base::Lock lock;
  base::OnceClosure ozone_shutdown_closure;                       // lock.
  scoped_refptr<base::SingleThreadTaskRunner> ozone_task_runner;  // lock.
  bool bluetooth_dbus_manager_initialized = false;                // lock.
};

ServiceState& GetServiceState() {
  static base::NoDestructor<ServiceState> state;
  return *state;
}

}  // namespace

// static
StageRecorder& StageRecorder::Get() {
  static base::NoDestructor<StageRecorder> recorder;
  return *recorder;
}

StageRecorder::StageRecorder() = default;

void StageRecorder::Record(std::string_view call) {
  base::AutoLock lock(lock_);
  calls_.emplace_back(call);
}

std::vector<std::string> StageRecorder::calls() const {
  base::AutoLock lock(lock_);
  return calls_;
}

std::vector<std::string> StageRecorder::TakeCalls() {
  base::AutoLock lock(lock_);
  return std::exchange(calls_, {});
}

void OzonePlatformPreEarlyInitialization() {
  StageRecorder::Get().Record("OzonePlatformPreEarlyInitialization");
}

void OzonePlatformPostCreateMainMessageLoop(
    base::OnceClosure shutdown_closure,
    scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
  CHECK(shutdown_closure) << "the display platform needs a shutdown closure";
  CHECK(task_runner) << "the display platform needs a task runner";
  StageRecorder::Get().Record("OzonePlatformPostCreateMainMessageLoop");
  ServiceState& state = GetServiceState();
  base::OnceClosure previous_closure;
  scoped_refptr<base::SingleThreadTaskRunner> previous_runner;
  base::AutoLock lock(state.lock);
  previous_closure =
      std::exchange(state.ozone_shutdown_closure, std::move(shutdown_closure));
  previous_runner =
      std::exchange(state.ozone_task_runner, std::move(task_runner));
  // The lock is released before the previous ones are destroyed (reverse
  // declaration order).
}

bool OzonePlatformHasShutdownClosure() {
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  return !state.ozone_shutdown_closure.is_null();
}

void OzonePlatformPostMainMessageLoopRun() {
  StageRecorder::Get().Record("OzonePlatformPostMainMessageLoopRun");
  ServiceState& state = GetServiceState();
  base::OnceClosure closure;
  scoped_refptr<base::SingleThreadTaskRunner> runner;
  base::AutoLock lock(state.lock);
  closure = std::move(state.ozone_shutdown_closure);
  runner = std::move(state.ozone_task_runner);
}

void AppendColorProviderInitializer(std::string_view name) {
  StageRecorder::Get().Record("AppendColorProviderInitializer(" +
                              std::string(name) + ")");
}

void ObserveCursorThemeChanges() {
  StageRecorder::Get().Record("ObserveCursorThemeChanges");
}

void CreateTracingSamplerProfilerForCurrentThread() {
  StageRecorder::Get().Record(
      std::string("CreateTracingSamplerProfilerForCurrentThread(") +
      base::PlatformThread::GetName() + ")");
}

bool IsBluetoothDBusManagerInitialized() {
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  return state.bluetooth_dbus_manager_initialized;
}

void InitializeBluetoothDBusManager() {
  StageRecorder::Get().Record("InitializeBluetoothDBusManager");
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  state.bluetooth_dbus_manager_initialized = true;
}

void ShutdownBluetoothDBusManager() {
  StageRecorder::Get().Record("ShutdownBluetoothDBusManager");
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  state.bluetooth_dbus_manager_initialized = false;
}

void ShutdownBluetoothAdapterIfPresent() {
  StageRecorder::Get().Record("ShutdownBluetoothAdapterIfPresent");
}

}  // namespace content

/*
 * Reports the browser stages' calls to display, colour, cursor, profiler and Bluetooth services to
 * an optional observer, and keeps the little state that those calls change. That state is one
 * process-wide object, read and written under its lock. The display platform's closure and task
 * runner are stored once the main message loop is created and dropped after it has run. The two
 * query functions and SetStageCallObserver itself are not reported.
 */
#include "content/public/browser/browser_stage_services.h"

#include <string>
#include <utility>

#include "base/check.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
#include "base/threading/platform_thread.h"

namespace content {

namespace {

// What the stand-ins keep between calls.
struct ServiceState {
  base::Lock lock;
  base::OnceClosure ozone_shutdown_closure;                       // lock.
  scoped_refptr<base::SingleThreadTaskRunner> ozone_task_runner;  // lock.
  bool bluetooth_dbus_manager_initialized = false;                // lock.
  StageCallObserver observer;                                     // lock.
};

ServiceState& GetServiceState() {
  // Never destroyed, so calls made late in process exit still find a live lock.
  static base::NoDestructor<ServiceState> state;
  return *state;
}

// Runs a copy of the observer after releasing the lock. The lock is not recursive, so an observer
// that called back into these functions would otherwise deadlock.
void Record(std::string_view call) {
  ServiceState& state = GetServiceState();
  StageCallObserver observer;
  {
    base::AutoLock lock(state.lock);
    observer = state.observer;
  }
  if (observer)
    observer.Run(call);
}

}  // namespace

// An empty callback turns reporting off.
void SetStageCallObserver(StageCallObserver observer) {
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  state.observer = std::move(observer);
}

void OzonePlatformPreEarlyInitialization() {
  Record("OzonePlatformPreEarlyInitialization");
}

void OzonePlatformPostCreateMainMessageLoop(
    base::OnceClosure shutdown_closure,
    scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
  CHECK(shutdown_closure) << "the display platform needs a shutdown closure";
  CHECK(task_runner) << "the display platform needs a task runner";
  Record("OzonePlatformPostCreateMainMessageLoop");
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
  Record("OzonePlatformPostMainMessageLoopRun");
  ServiceState& state = GetServiceState();
  // Declared before the lock, so they are destroyed after its release. The closure is dropped
  // without being run.
  base::OnceClosure closure;
  scoped_refptr<base::SingleThreadTaskRunner> runner;
  base::AutoLock lock(state.lock);
  // Moving out leaves both fields empty, so OzonePlatformHasShutdownClosure returns false from
  // here on and a second call has nothing to drop.
  closure = std::move(state.ozone_shutdown_closure);
  runner = std::move(state.ozone_task_runner);
}

void AppendColorProviderInitializer(std::string_view name) {
  Record("AppendColorProviderInitializer(" + std::string(name) + ")");
}

void ObserveCursorThemeChanges() {
  Record("ObserveCursorThemeChanges");
}

void CreateTracingSamplerProfilerForCurrentThread() {
  // The observer runs on the calling thread, and the name in the entry tells which one that was.
  Record(std::string("CreateTracingSamplerProfilerForCurrentThread(") +
         base::PlatformThread::GetName() + ")");
}

bool IsBluetoothDBusManagerInitialized() {
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  return state.bluetooth_dbus_manager_initialized;
}

void InitializeBluetoothDBusManager() {
  // Reported before the flag changes, so an observer that asks for the state here still sees the
  // earlier value.
  Record("InitializeBluetoothDBusManager");
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  state.bluetooth_dbus_manager_initialized = true;
}

void ShutdownBluetoothDBusManager() {
  Record("ShutdownBluetoothDBusManager");
  ServiceState& state = GetServiceState();
  base::AutoLock lock(state.lock);
  state.bluetooth_dbus_manager_initialized = false;
}

void ShutdownBluetoothAdapterIfPresent() {
  Record("ShutdownBluetoothAdapterIfPresent");
}

}  // namespace content

#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_STAGE_SERVICES_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_STAGE_SERVICES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/synchronization/lock.h"
#include "base/task/single_thread_task_runner.h"

// Platform services that the browser stages only create, hand over or shut
// down, and that have nothing to do here: windows go through GDK directly,
// colours and cursors come from GTK, and there is no tracing or Bluetooth
// stack. Each entry point records its call in the StageRecorder, so that
// tests can see what the stages asked for and in which order; where the
// caller hands something over (a closure, a task runner) it is kept, as the
// real service would keep it.

namespace content {

// Process-wide log of the calls made to the stand-in services, in call
// order. Thread-safe.
class StageRecorder {
 public:
  static StageRecorder& Get();

  StageRecorder();
  StageRecorder(const StageRecorder&) = delete;
  StageRecorder& operator=(const StageRecorder&) = delete;

  void Record(std::string_view call);
  std::vector<std::string> calls() const;
  // The calls so far; the log is empty afterwards.
  std::vector<std::string> TakeCalls();

 private:
  mutable base::Lock lock_;
  std::vector<std::string> calls_;  // Guarded by lock_.
};

// The display platform's start-up hook, before any toolkit object exists.
void OzonePlatformPreEarlyInitialization();
// Hands the display platform the closure that ends the browser when the
// display goes away, and the UI thread's runner to run it on. Both must be
// set (fatal otherwise). Kept until OzonePlatformPostMainMessageLoopRun().
void OzonePlatformPostCreateMainMessageLoop(
    base::OnceClosure shutdown_closure,
    scoped_refptr<base::SingleThreadTaskRunner> task_runner);
// Whether a shutdown closure is held (between the two hooks).
bool OzonePlatformHasShutdownClosure();
// The display platform's teardown hook; drops what it was handed.
void OzonePlatformPostMainMessageLoopRun();

// Registers a colour-mixer initializer, recorded under `name`.
void AppendColorProviderInitializer(std::string_view name);
// Asks the cursor factory to follow cursor-theme changes.
void ObserveCursorThemeChanges();
// Creates the tracing sampler profiler of the calling thread; recorded with
// the thread's name.
void CreateTracingSamplerProfilerForCurrentThread();

// The Bluetooth D-Bus manager and the Bluetooth adapter.
bool IsBluetoothDBusManagerInitialized();
void InitializeBluetoothDBusManager();
void ShutdownBluetoothDBusManager();
void ShutdownBluetoothAdapterIfPresent();

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_STAGE_SERVICES_H_

#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_STAGE_SERVICES_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_STAGE_SERVICES_H_

#include <string_view>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"

// Platform services that the browser stages only create, hand over or shut
// down, and that have nothing to do here: windows go through GDK directly,
// colours and cursors come from GTK, and there is no tracing or Bluetooth
// stack. Each entry point tells the stage-call observer of its call, so
// that tests can see what the stages asked for and in which order; where
// the caller hands something over (a closure, a task runner) it is kept, as
// the real service would keep it.

namespace content {

// Told of each call to the services below, by name (with its argument where
// it has one), on the calling thread. None by default; a null observer
// removes it.
using StageCallObserver = base::RepeatingCallback<void(std::string_view)>;
void SetStageCallObserver(StageCallObserver observer);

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

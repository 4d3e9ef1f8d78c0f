/*
 * Builds the native functions behind `process` and attaches them to a JavaScript object. The free
 * functions gather figures from V8, base and the kernel and pack them into fresh dictionaries,
 * with byte sizes from V8 turned into kilobytes on the way. InstallOnProcess puts the common set
 * on the object first and then adds heap snapshots, the descriptor limit and loop activation. The
 * I/O and CPU getters share the one ProcessMetrics object passed in at installation, while loop
 * activation goes through a weak pointer to the UvLoopActivator made by the constructor.
 */
#include "shell/common/api/kestrune_bindings.h"

#include <stdint.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/functional/callback.h"
#include "base/no_destructor.h"
#include "base/process/process.h"
#include "base/process/process_metrics.h"
#include "base/system/sys_info.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "shell/common/application_readiness.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/heap_snapshot.h"
#include "shell/common/process_memory.h"
#include "shell/common/process_util.h"
#include "shell/common/thread_restrictions.h"
#include "shell/common/uv_loop_activator.h"

namespace kestrune {

namespace {


// Sizes cross to JavaScript in kilobytes.
constexpr uint64_t ToKB(uint64_t bytes) {
  // Shifting by ten divides by 1024 and drops the remainder, so 1536 bytes give 1 and 1023 bytes
  // give 0.
  return bytes >> 10;
}

[[noreturn]] void Crash() {
  // A fault rather than an orderly exit, so that crash reporting records
  // it.
  __builtin_trap();
}

// The sleep keeps the thread blocked without using up a processor. The loop has no exit, so the
// calling script does not get control back.
[[noreturn]] void Hang() {
  for (;;)
    base::PlatformThread::Sleep(base::Seconds(1));
}

v8::Local<v8::Value> GetCreationTime(v8::Isolate* isolate) {
  const base::Time creation = base::Process::Current().CreationTime();
  // A null time means that no start time was found. Without this check it would reach script as a
  // number that looks like a real timestamp.
  if (creation.is_null())
    return v8::Null(isolate);
  return v8::Number::New(isolate, creation.InMillisecondsFSinceUnixEpoch());
}

gin_helper::Dictionary GetHeapStatistics(v8::Isolate* isolate) {
  v8::HeapStatistics stats;
  isolate->GetHeapStatistics(&stats);
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  // The shift happens on the integer, before the cast, so script receives whole kilobytes; double
  // is the type behind a JavaScript number.
  const auto kb = [](size_t bytes) { return static_cast<double>(ToKB(bytes)); };
  dict.Set("totalHeapSize", kb(stats.total_heap_size()));
  dict.Set("totalHeapSizeExecutable", kb(stats.total_heap_size_executable()));
  dict.Set("totalPhysicalSize", kb(stats.total_physical_size()));
  dict.Set("totalAvailableSize", kb(stats.total_available_size()));
  dict.Set("usedHeapSize", kb(stats.used_heap_size()));
  dict.Set("heapSizeLimit", kb(stats.heap_size_limit()));
  dict.Set("mallocedMemory", kb(stats.malloced_memory()));
  dict.Set("peakMallocedMemory", kb(stats.peak_malloced_memory()));
  // V8 gives this flag as an integer; the comparison makes it a boolean in script.
  dict.Set("doesZapGarbage", stats.does_zap_garbage() != 0);
  return dict;
}

gin_helper::Dictionary GetBlinkMemoryInfo(v8::Isolate* isolate) {
  // This runtime carries no page-rendering engine of its own, so no process
  // holds a heap of one: both totals are zero.
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("allocated", 0.0);
  dict.Set("total", 0.0);
  return dict;
}

v8::Local<v8::Promise> GetProcessMemoryInfo(v8::Isolate* isolate) {
  gin_helper::Promise<gin_helper::Dictionary> promise(isolate);
  // The handle is taken before anything settles, so each exit returns the same promise whether it
  // was rejected or resolved.
  v8::Local<v8::Promise> handle = promise.GetHandle();

  // Being too early is reported by rejection, not by a throw, so a caller handles it in the same
  // place as a failed dump.
  if (!IsApplicationReady()) {
    promise.RejectWithErrorMessage(
        "Memory Info is available only after app ready");
    return handle;
  }

  // The figures come straight from the kernel, so the "dump" is ready at
  // once; the promise still settles through the usual path.
  const std::optional<OsMemoryDump> dump = DumpCurrentProcessMemory();
  if (!dump) {
    promise.RejectWithErrorMessage("Failed to create memory dump");
    return handle;
  }
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("residentSet", dump->resident_set_kb);
  dict.Set("private", dump->private_footprint_kb);
  dict.Set("shared", dump->shared_footprint_kb);
  promise.Resolve(dict);
  return handle;
}

v8::Local<v8::Value> GetSystemMemoryInfo(v8::Isolate* isolate,
                                         gin_helper::ErrorThrower thrower) {
  base::SystemMemoryInfoKB info;
  // On failure the exception is what script sees; the undefined returned with it just fills the
  // return type.
  if (!base::GetSystemMemoryInfo(&info)) {
    thrower.ThrowError("Unable to retrieve system memory information");
    return v8::Undefined(isolate);
  }
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("total", info.total);
  dict.Set("free", info.free);
  dict.Set("swapTotal", info.swap_total);
  dict.Set("swapFree", info.swap_free);
  return dict.GetHandle();
}

std::string GetSystemVersion() {
  return base::SysInfo::OperatingSystemVersion();
}

// With no metrics, or when the counters can't be read, the dictionary stays empty. Script can then
// tell "no figures" from counters that are really zero.
gin_helper::Dictionary GetIOCounters(v8::Isolate* isolate,
                                     base::ProcessMetrics* metrics) {
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  base::IoCounters counters;
  if (metrics && metrics->GetIOCounters(&counters)) {
    dict.Set("readOperationCount", counters.ReadOperationCount);
    dict.Set("writeOperationCount", counters.WriteOperationCount);
    dict.Set("otherOperationCount", counters.OtherOperationCount);
    dict.Set("readTransferCount", counters.ReadTransferCount);
    dict.Set("writeTransferCount", counters.WriteTransferCount);
    dict.Set("otherTransferCount", counters.OtherTransferCount);
  }
  return dict;
}

gin_helper::Dictionary GetCPUUsage(v8::Isolate* isolate,
                                   base::ProcessMetrics* metrics) {
  auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
  const int processors = base::SysInfo::NumberOfProcessors();
  // The raw figure counts 100 for each fully busy processor, so it is divided by their number:
  // four busy out of eight give 400 / 8 = 50.
  dict.Set(
      "percentCPUUsage",
      metrics ? metrics->GetPlatformIndependentCPUUsage() / processors : 0.0);
  dict.Set("idleWakeupsPerSecond",
           metrics ? metrics->GetIdleWakeupsPerSecond() : 0);
  return dict;
}

bool TakeHeapSnapshotToFile(v8::Isolate* isolate, const std::string& path) {
  // A NUL would cut the path short: the snapshot would go to another file.
  if (path.find('\0') != std::string::npos)
    return false;
  // Writing the snapshot blocks on file access. The permission is held until the function returns,
  // and so covers the whole write.
  ScopedAllowBlockingForKestrune allow_blocking;
  return WriteHeapSnapshotToPath(isolate, base::FilePath(path));
}

void SetFdLimit(int max_descriptors) {
  // Nothing can be raised to a non-positive limit.
  if (max_descriptors <= 0)
    return;
  // The check above has to come first: the cast would turn a negative number into a huge limit, -1
  // into 4294967295.
  base::IncreaseFdLimitTo(static_cast<unsigned int>(max_descriptors));
}

}  // namespace

KestruneBindings::KestruneBindings(uv_loop_t* loop)
    : activator_(std::make_unique<UvLoopActivator>(loop)),
      metrics_(base::ProcessMetrics::CreateCurrentProcessMetrics()) {}

// Defined here because the header just forward-declares UvLoopActivator and ProcessMetrics, and
// unique_ptr needs the complete types to delete them. weak_factory_ is declared last and is
// destroyed first, so weak pointers are already cleared when the activator goes.
KestruneBindings::~KestruneBindings() = default;

void KestruneBindings::InstallOnProcess(v8::Isolate* isolate,
                                        v8::Local<v8::Object> process) {
  // The dictionary wraps the given object instead of copying it, so methods set on it appear on
  // `process` itself.
  gin_helper::Dictionary dict(isolate, process);
  InstallCommonProcessMethods(dict, metrics_.get());
  dict.SetMethod("takeHeapSnapshot", &TakeHeapSnapshotToFile);
  dict.SetMethod("setFdLimit", &SetFdLimit);
  // The functions may outlive this object in a leaked environment; they
  // then do nothing.
  dict.SetMethod("activateUvLoop",
                 [weak = weak_factory_.GetWeakPtr()](v8::Isolate* isolate) {
                   if (weak)
                     weak->ActivateUvLoop(isolate);
                 });
}

// static

// static
void KestruneBindings::InstallCommonProcessMethods(
    gin_helper::Dictionary process,
    base::ProcessMetrics* metrics) {
  process.SetMethod("crash", &Crash);
  process.SetMethod("hang", &Hang);
  process.SetMethod("getCreationTime", &GetCreationTime);
  process.SetMethod("getHeapStatistics", &GetHeapStatistics);
  process.SetMethod("getBlinkMemoryInfo", &GetBlinkMemoryInfo);
  // The process type is read at installation, not at each call. Elsewhere the property is absent,
  // which script can find out with typeof.
  if (IsBrowserProcess())
    process.SetMethod("getProcessMemoryInfo", &GetProcessMemoryInfo);
  process.SetMethod("getSystemMemoryInfo", &GetSystemMemoryInfo);
  process.SetMethod("getSystemVersion", &GetSystemVersion);
  // The lambda supplies `metrics` itself, and gin supplies the isolate, so script passes no
  // arguments.
  process.SetMethod("getIOCounters", [metrics](v8::Isolate* isolate) {
    return GetIOCounters(isolate, metrics);
  });
  process.SetMethod("getCPUUsage", [metrics](v8::Isolate* isolate) {
    return GetCPUUsage(isolate, metrics);
  });
}

void KestruneBindings::ActivateUvLoop(v8::Isolate* isolate) {
  activator_->ActivateUvLoop(isolate);
}

// The record of environments is kept by the activator; this class has none of its own to clear.
void KestruneBindings::RemoveEnvironment(node::Environment* env) {
  activator_->RemoveEnvironment(env);
}

}  // namespace kestrune

#ifndef BASE_PROCESS_PROCESS_METRICS_H_
#define BASE_PROCESS_PROCESS_METRICS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string_view>

#include "base/process/process_handle.h"
#include "base/time/time.h"

namespace base {

// I/O totals of a process, from /proc/<pid>/io.
struct IoCounters {
  uint64_t ReadOperationCount = 0;   // syscr
  uint64_t WriteOperationCount = 0;  // syscw
  uint64_t OtherOperationCount = 0;  // not tracked on Linux
  uint64_t ReadTransferCount = 0;    // rchar
  uint64_t WriteTransferCount = 0;   // wchar
  uint64_t OtherTransferCount = 0;   // not tracked on Linux
};

// Size in bytes of a memory page.
size_t GetPageSize();

// Resource figures of one process, read from /proc each time they are asked
// for. Works for any process this one may inspect; figures of a process that
// has gone (or cannot be read) come back as 0, -1 or false as documented.
class ProcessMetrics {
 public:
  static std::unique_ptr<ProcessMetrics> CreateProcessMetrics(
      ProcessHandle process);
  static std::unique_ptr<ProcessMetrics> CreateCurrentProcessMetrics();

  ProcessMetrics(const ProcessMetrics&) = delete;
  ProcessMetrics& operator=(const ProcessMetrics&) = delete;
  ~ProcessMetrics();

  ProcessHandle process() const { return process_; }

  // Resident memory in bytes; 0 when unreadable. The working set is the
  // resident set on Linux.
  size_t GetResidentSetSize() const;
  size_t GetWorkingSetSize() const;
  // High-water mark of the resident set (VmHWM) in bytes; 0 when unreadable.
  size_t GetPeakWorkingSetSize() const;
  // Size of the address space in bytes; 0 when unreadable.
  size_t GetVirtualMemorySize() const;

  // User plus system CPU time used so far by all threads. Negative when
  // unreadable.
  TimeDelta GetCumulativeCPUUsage();

  // CPU use in percent of one core since the previous call (so it can exceed
  // 100 on several cores). The first call returns 0; -1 when unreadable.
  double GetPlatformIndependentCPUUsage();

  // Voluntary context switches of the process per second since the previous
  // call, the closest Linux offers to idle wakeups. The first call returns 0,
  // and so does a process whose figures cannot be read.
  int GetIdleWakeupsPerSecond();

  // Open descriptors; -1 when unreadable.
  int GetOpenFdCount() const;
  // Soft RLIMIT_NOFILE of the process; -1 when unreadable.
  int GetOpenFdSoftLimit() const;

  // Number of threads; -1 when unreadable.
  int GetNumberOfThreads() const;

  // False when /proc/<pid>/io is unreadable (it needs ptrace rights).
  bool GetIOCounters(IoCounters* io_counters) const;

 private:
  explicit ProcessMetrics(ProcessHandle process);

  const ProcessHandle process_;

  TimeTicks last_cpu_time_;
  TimeDelta last_cumulative_cpu_;

  TimeTicks last_idle_wakeups_time_;
  uint64_t last_absolute_idle_wakeups_ = 0;
};

// System-wide memory figures in KiB, from /proc/meminfo.
struct SystemMemoryInfoKB {
  uint64_t total = 0;
  uint64_t free = 0;
  // Estimate of memory available without swapping (MemAvailable). Old
  // kernels lack it; it is then estimated as free + buffers + cached.
  uint64_t available = 0;
  uint64_t buffers = 0;
  uint64_t cached = 0;
  uint64_t active_anon = 0;
  uint64_t inactive_anon = 0;
  uint64_t active_file = 0;
  uint64_t inactive_file = 0;
  uint64_t swap_total = 0;
  uint64_t swap_free = 0;
  uint64_t dirty = 0;
  uint64_t shmem = 0;
  uint64_t slab = 0;
};

// Fills `meminfo`; false when /proc/meminfo cannot be read or lacks MemTotal.
bool GetSystemMemoryInfo(SystemMemoryInfoKB* meminfo);
// Parses the text of /proc/meminfo. Missing optional lines leave zeros;
// false when MemTotal is absent or malformed.
bool ParseProcMeminfo(std::string_view input, SystemMemoryInfoKB* meminfo);

// Soft limit on descriptors of this process; a fixed 8192 when unlimited.
size_t GetMaxFds();
// Raises the soft descriptor limit towards `max_descriptors`, capped at the
// hard limit. Never lowers it. Returns the resulting soft limit.
size_t IncreaseFdLimitTo(unsigned int max_descriptors);

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_METRICS_H_

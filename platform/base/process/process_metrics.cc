/*
 * Turns the text of /proc into memory, CPU, I/O, thread and descriptor figures. The ProcessMetrics
 * getters turn down a handle that is not positive, read their file afresh and report failure
 * through the return value. CPU percentage and wakeup rate also keep state: each stores the time
 * and total of its last good reading and reports the change since then, so they need one object
 * kept across calls and no concurrent callers. The free functions cover system memory and the
 * descriptor limit of this process.
 */
#include "base/process/process_metrics.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/process/internal_linux.h"

namespace base {

namespace {

// GetMaxFds() returns this when the limit is infinite or cannot be read, since RLIM_INFINITY as a
// plain number would be an absurdly large count.
constexpr size_t kSystemDefaultMaxFds = 8192;

bool ReadStats(ProcessHandle process, std::vector<std::string>* fields) {
  std::string stat;
  return internal::ReadProcFile(internal::ProcPath(process, "stat"), &stat) &&
         internal::ParseProcStats(stat, fields);
}

bool ReadStatusField(ProcessHandle process,
                     std::string_view key,
                     uint64_t* value) {
  std::string status;
  return internal::ReadProcFile(internal::ProcPath(process, "status"),
                                &status) &&
         internal::ParseProcKeyValueNumber(status, key, value);
}

// Reads field `index` (0-based) of /proc/<pid>/statm, in pages.
bool ReadStatmField(ProcessHandle process, size_t index, uint64_t* pages) {
  std::string statm;
  if (!internal::ReadProcFile(internal::ProcPath(process, "statm"), &statm)) {
    return false;
  }
  const char* p = statm.data();
  const char* end = p + statm.size();
  // Columns have no fixed width, so the numbers before `index` are parsed and dropped. For "5000
  // 1200 300" and index 1, the first pass moves `p` behind 5000 and the second returns 1200.
  for (size_t i = 0; i <= index; ++i) {
    // std::from_chars() does not skip leading blanks itself.
    while (p < end && *p == ' ') {
      ++p;
    }
    uint64_t value = 0;
    const auto [next, ec] = std::from_chars(p, end, value);
    // Text with too few columns ends up here as well, because parsing at the end of the input is
    // an error.
    if (ec != std::errc()) {
      return false;
    }
    if (i == index) {
      *pages = value;
      return true;
    }
    p = next;
  }
  return false;
}

}  // namespace

size_t GetPageSize() {
  // The page size is fixed while the process runs, so sysconf() is asked once; initialization of a
  // local static is thread-safe.
  static const size_t page_size = [] {
    const long value = sysconf(_SC_PAGESIZE);
    return value > 0 ? static_cast<size_t>(value) : size_t{4096};
  }();
  return page_size;
}

// static
std::unique_ptr<ProcessMetrics> ProcessMetrics::CreateProcessMetrics(
    ProcessHandle process) {
  // std::make_unique() could not reach the private constructor.
  return std::unique_ptr<ProcessMetrics>(new ProcessMetrics(process));
}

// static
std::unique_ptr<ProcessMetrics> ProcessMetrics::CreateCurrentProcessMetrics() {
  return CreateProcessMetrics(GetCurrentProcessHandle());
}

ProcessMetrics::ProcessMetrics(ProcessHandle process) : process_(process) {}
ProcessMetrics::~ProcessMetrics() = default;

size_t ProcessMetrics::GetResidentSetSize() const {
  uint64_t pages = 0;
  // Column 1 of statm is the resident set; column 0, read by GetVirtualMemorySize(), is the whole
  // address space. Both count pages, not bytes.
  if (process_ <= 0 || !ReadStatmField(process_, 1, &pages)) {
    return 0;
  }
  return static_cast<size_t>(pages) * GetPageSize();
}

size_t ProcessMetrics::GetWorkingSetSize() const {
  return GetResidentSetSize();
}

size_t ProcessMetrics::GetPeakWorkingSetSize() const {
  uint64_t kb = 0;
  if (process_ <= 0 || !ReadStatusField(process_, "VmHWM", &kb)) {
    return 0;
  }
  // The kernel's "kB" stands for 1024 bytes.
  return static_cast<size_t>(kb) * 1024;
}

size_t ProcessMetrics::GetVirtualMemorySize() const {
  uint64_t pages = 0;
  if (process_ <= 0 || !ReadStatmField(process_, 0, &pages)) {
    return 0;
  }
  return static_cast<size_t>(pages) * GetPageSize();
}

TimeDelta ProcessMetrics::GetCumulativeCPUUsage() {
  std::vector<std::string> fields;
  int64_t utime = 0;
  int64_t stime = 0;
  if (process_ <= 0 || !ReadStats(process_, &fields) ||
      !internal::GetProcStatsFieldAsInt64(fields, internal::VM_UTIME, &utime) ||
      !internal::GetProcStatsFieldAsInt64(fields, internal::VM_STIME, &stime)) {
    // Zero would be a valid reading for a process that has hardly run, so failure needs a negative
    // value.
    return Microseconds(-1);
  }
  const int64_t ticks = utime + stime;
  // With hz = 100, 250 ticks become 2 * 1000000 + 50 * 1000000 / 100 = 2500000 microseconds.
  const int64_t hz = internal::ClockTicksPerSecond();
  // Split to avoid overflow of ticks * 1e6 for very long-running processes.
  return Microseconds((ticks / hz) * 1000000 + (ticks % hz) * 1000000 / hz);
}

double ProcessMetrics::GetPlatformIndependentCPUUsage() {
  const TimeTicks now = TimeTicks::Now();
  const TimeDelta cumulative = GetCumulativeCPUUsage();
  // Returning before the stored sample is touched lets the next good call measure from the last
  // good one.
  if (cumulative.is_negative()) {
    return -1.0;
  }
  // A null time marks the first call, which has nothing to compare with and only sets the
  // baseline.
  if (last_cpu_time_.is_null()) {
    last_cpu_time_ = now;
    last_cumulative_cpu_ = cumulative;
    return 0.0;
  }
  const TimeDelta wall = now - last_cpu_time_;
  const TimeDelta used = cumulative - last_cumulative_cpu_;
  last_cpu_time_ = now;
  last_cumulative_cpu_ = cumulative;
  // The new sample is already stored, so an empty interval or a falling total spoils just this one
  // result. The total can fall when the pid has passed to another process.
  if (!wall.is_positive() || used.is_negative()) {
    return 0.0;
  }
  // 1.5 s of CPU time within 1 s of wall time gives 150.
  return 100.0 * used.InSecondsF() / wall.InSecondsF();
}

int ProcessMetrics::GetIdleWakeupsPerSecond() {
  uint64_t voluntary = 0;
  if (process_ <= 0 ||
      !ReadStatusField(process_, "voluntary_ctxt_switches", &voluntary)) {
    return 0;
  }
  const TimeTicks now = TimeTicks::Now();
  if (last_idle_wakeups_time_.is_null()) {
    last_idle_wakeups_time_ = now;
    last_absolute_idle_wakeups_ = voluntary;
    return 0;
  }
  const TimeDelta wall = now - last_idle_wakeups_time_;
  const uint64_t previous = last_absolute_idle_wakeups_;
  last_idle_wakeups_time_ = now;
  last_absolute_idle_wakeups_ = voluntary;
  // The counters are unsigned, so a smaller new value has to be caught before the subtraction,
  // which would wrap to a huge number.
  if (!wall.is_positive() || voluntary < previous) {
    return 0;
  }
  // Adding 0.5 before the cast rounds to the nearest integer: 5 switches in 2 s are 2.5 per second
  // and give 3.
  return static_cast<int>(
      static_cast<double>(voluntary - previous) / wall.InSecondsF() + 0.5);
}

int ProcessMetrics::GetOpenFdCount() const {
  if (process_ <= 0) {
    return -1;
  }
  DIR* dir = opendir(internal::ProcPath(process_, "fd").c_str());
  if (!dir) {
    return -1;
  }
  int count = 0;
  while (const struct dirent* entry = readdir(dir)) {
    // Each remaining entry is one open descriptor, named by its number.
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      ++count;
    }
  }
  const bool own_process = process_ == GetCurrentProcId();
  closedir(dir);
  // Listing our own table counted the descriptor of the listing itself.
  if (own_process && count > 0) {
    --count;
  }
  return count;
}

int ProcessMetrics::GetOpenFdSoftLimit() const {
  if (process_ <= 0) {
    return -1;
  }
  std::string limits;
  if (!internal::ReadProcFile(internal::ProcPath(process_, "limits"),
                              &limits)) {
    return -1;
  }
  // Line: "Max open files            1024                 4096      files".
  constexpr std::string_view kKey = "Max open files";
  const size_t pos = limits.find(kKey);
  if (pos == std::string::npos) {
    return -1;
  }
  // The soft limit is the first value behind the name, the hard limit the second.
  const char* p = limits.data() + pos + kKey.size();
  const char* end = limits.data() + limits.size();
  while (p < end && *p == ' ') {
    ++p;
  }
  // The length test comes first so that the view cannot reach past the end of the text.
  if (end - p >= 9 && std::string_view(p, 9) == "unlimited") {
    return INT32_MAX;
  }
  int64_t value = 0;
  const auto [next, ec] = std::from_chars(p, end, value);
  if (ec != std::errc() || value < 0) {
    return -1;
  }
  // A limit too large for int gives the same answer as "unlimited".
  return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}

int ProcessMetrics::GetNumberOfThreads() const {
  std::vector<std::string> fields;
  int64_t threads = 0;
  if (process_ <= 0 || !ReadStats(process_, &fields) ||
      !internal::GetProcStatsFieldAsInt64(fields, internal::VM_NUMTHREADS,
                                          &threads)) {
    return -1;
  }
  return static_cast<int>(threads);
}

bool ProcessMetrics::GetIOCounters(IoCounters* io_counters) const {
  std::string io;
  if (!io_counters || process_ <= 0 ||
      !internal::ReadProcFile(internal::ProcPath(process_, "io"), &io)) {
    return false;
  }
  // Collected in a local and copied only once all four counters are found, so a failure leaves the
  // caller's struct as it was.
  IoCounters result;
  if (!internal::ParseProcKeyValueNumber(io, "syscr",
                                         &result.ReadOperationCount) ||
      !internal::ParseProcKeyValueNumber(io, "syscw",
                                         &result.WriteOperationCount) ||
      !internal::ParseProcKeyValueNumber(io, "rchar",
                                         &result.ReadTransferCount) ||
      !internal::ParseProcKeyValueNumber(io, "wchar",
                                         &result.WriteTransferCount)) {
    return false;
  }
  *io_counters = result;
  return true;
}

bool ParseProcMeminfo(std::string_view input, SystemMemoryInfoKB* meminfo) {
  // Starting from a fresh struct means that `meminfo` keeps its old content on failure and carries
  // no stale figures after success.
  SystemMemoryInfoKB result;
  if (!internal::ParseProcKeyValueNumber(input, "MemTotal", &result.total)) {
    return false;
  }
  struct Field {
    std::string_view key;
    uint64_t* value;
  };
  const Field optional_fields[] = {
      {"MemFree", &result.free},
      {"Buffers", &result.buffers},
      {"Cached", &result.cached},
      {"Active(anon)", &result.active_anon},
      {"Inactive(anon)", &result.inactive_anon},
      {"Active(file)", &result.active_file},
      {"Inactive(file)", &result.inactive_file},
      {"SwapTotal", &result.swap_total},
      {"SwapFree", &result.swap_free},
      {"Dirty", &result.dirty},
      {"Shmem", &result.shmem},
      {"Slab", &result.slab},
  };
  // The return value is ignored on purpose: these lines may be absent.
  for (const Field& field : optional_fields) {
    internal::ParseProcKeyValueNumber(input, field.key, field.value);
  }
  // Has to follow the loop, because the estimate adds up three of the fields read there.
  if (!internal::ParseProcKeyValueNumber(input, "MemAvailable",
                                         &result.available)) {
    result.available = result.free + result.buffers + result.cached;
  }
  *meminfo = result;
  return true;
}

bool GetSystemMemoryInfo(SystemMemoryInfoKB* meminfo) {
  std::string contents;
  if (!meminfo || !internal::ReadProcFile("/proc/meminfo", &contents)) {
    return false;
  }
  return ParseProcMeminfo(contents, meminfo);
}

size_t GetMaxFds() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return kSystemDefaultMaxFds;
  }
  return static_cast<size_t>(limit.rlim_cur);
}

size_t IncreaseFdLimitTo(unsigned int max_descriptors) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return GetMaxFds();
  }
  rlim_t wanted = max_descriptors;
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max) {
    wanted = limit.rlim_max;
  }
  // With soft limit 1024 and hard limit 4096, a request for 10000 sets 4096 and one for 512
  // changes nothing. An infinite soft limit needs no raising.
  if (limit.rlim_cur != RLIM_INFINITY && wanted > limit.rlim_cur) {
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      LOG(WARNING) << "setrlimit(RLIMIT_NOFILE, " << wanted << ") failed";
    }
  }
  // Asks the kernel again instead of returning `wanted`, so after a failed setrlimit() the caller
  // learns the limit still in force.
  return GetMaxFds();
}

}  // namespace base

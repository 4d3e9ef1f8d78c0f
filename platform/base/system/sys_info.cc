/*
 * Answers questions about the machine by querying the kernel through sysconf, statvfs, uname,
 * getrlimit, /proc and the system clocks. Failures aren't reported separately but mapped to a
 * fallback that differs by method: 1 processor, 0 for memory, -1 for disk space, an empty string
 * for most texts and a zero uptime. Only the processor count is cached; the other values are
 * fetched anew on each call.
 */
#include "base/system/sys_info.h"

#include <limits.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <string_view>

#include "base/files/file_path.h"
#include "base/posix/eintr_wrapper.h"
#include "base/process/internal_linux.h"
#include "base/process/process_metrics.h"

namespace base {

namespace {

bool GetUname(struct utsname* info) {
  return uname(info) == 0;
}

// Either output may be null when the caller doesn't want it. On failure neither is written.
bool GetDiskSpaceInfo(const FilePath& path,
                      int64_t* available_bytes,
                      int64_t* total_bytes) {
  if (path.value().empty()) {
    return false;
  }
  struct statvfs stats;
  if (HANDLE_EINTR(statvfs(path.value().c_str(), &stats)) != 0) {
    return false;
  }
  // statvfs counts blocks in f_frsize units, with f_bsize as the stand-by when that is zero: 1000
  // blocks of 4096 bytes make 4096000. f_bavail leaves out blocks reserved for privileged users.
  const auto block =
      static_cast<int64_t>(stats.f_frsize ? stats.f_frsize : stats.f_bsize);
  if (available_bytes) {
    *available_bytes = static_cast<int64_t>(stats.f_bavail) * block;
  }
  if (total_bytes) {
    *total_bytes = static_cast<int64_t>(stats.f_blocks) * block;
  }
  return true;
}

// Returns a view into the same characters, so the result lives only as long as the caller's
// buffer.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

// static
int SysInfo::NumberOfProcessors() {
  // Initialized once, even with several threads calling, so processors brought online or offline
  // later don't change the answer.
  static const int count = [] {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
  }();
  return count;
}

// static
uint64_t SysInfo::AmountOfPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) {
    return 0;
  }
  // Both factors are widened before multiplying, as the product may not fit a 32-bit long.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

// static
int SysInfo::AmountOfPhysicalMemoryMB() {
  return static_cast<int>(AmountOfPhysicalMemory() / (1024 * 1024));
}

// static
uint64_t SysInfo::AmountOfAvailablePhysicalMemory() {
  SystemMemoryInfoKB info;
  if (!GetSystemMemoryInfo(&info)) {
    return 0;
  }
  // The field is in KB, hence the factor to bytes.
  return info.available * 1024;
}

// static
uint64_t SysInfo::AmountOfVirtualMemory() {
  struct rlimit limit;
  // An unlimited address space also gives 0, so callers can't tell it from a failed query.
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return 0;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

// static
int64_t SysInfo::AmountOfFreeDiskSpace(const FilePath& path) {
  int64_t available = 0;
  return GetDiskSpaceInfo(path, &available, nullptr) ? available : -1;
}

// static
int64_t SysInfo::AmountOfTotalDiskSpace(const FilePath& path) {
  int64_t total = 0;
  return GetDiskSpaceInfo(path, nullptr, &total) ? total : -1;
}

// static
std::string SysInfo::OperatingSystemName() {
  struct utsname info;
  return GetUname(&info) ? std::string(info.sysname) : std::string("Linux");
}

// static
std::string SysInfo::OperatingSystemVersion() {
  struct utsname info;
  return GetUname(&info) ? std::string(info.release) : std::string();
}

// static
void SysInfo::OperatingSystemVersionNumbers(int32_t* major_version,
                                            int32_t* minor_version,
                                            int32_t* bugfix_version) {
  ParseOperatingSystemVersionNumbers(OperatingSystemVersion(), major_version,
                                     minor_version, bugfix_version);
}

// Reads up to three dot-separated numbers and stops at the first character that doesn't fit,
// leaving the rest 0. "5.15.0-91-generic" gives 5, 15, 0; "6.1-rc3" gives 6, 1, 0; text that
// doesn't start with a digit gives all zeros. Null outputs are skipped.
void ParseOperatingSystemVersionNumbers(const std::string& release,
                                        int32_t* major_version,
                                        int32_t* minor_version,
                                        int32_t* bugfix_version) {
  int32_t parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (pos >= release.size() || release[pos] < '0' || release[pos] > '9') {
      break;
    }
    int64_t value = 0;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
      value = value * 10 + (release[pos] - '0');
      // Clamping after each digit keeps the next value * 10 within int64_t, while the remaining
      // digits are still consumed so that the following part is found.
      if (value > INT32_MAX) {
        value = INT32_MAX;
      }
      ++pos;
    }
    parts[i] = static_cast<int32_t>(value);
    if (pos >= release.size() || release[pos] != '.') {
      break;
    }
    ++pos;
  }
  if (major_version) {
    *major_version = parts[0];
  }
  if (minor_version) {
    *minor_version = parts[1];
  }
  if (bugfix_version) {
    *bugfix_version = parts[2];
  }
}

// static
std::string SysInfo::OperatingSystemArchitecture() {
  struct utsname info;
  if (!GetUname(&info)) {
    return std::string();
  }
  std::string arch(info.machine);
  // 32-bit x86 variants share one name, and amd64 becomes x86_64 below; other machines, such as
  // aarch64, pass through unchanged.
  if (arch == "i386" || arch == "i486" || arch == "i586" || arch == "i686") {
    return "x86";
  }
  if (arch == "amd64") {
    return "x86_64";
  }
  return arch;
}

// static
std::string SysInfo::CPUModelName() {
  std::string cpuinfo;
  if (!internal::ReadProcFile("/proc/cpuinfo", &cpuinfo, 16 << 20)) {
    return std::string();
  }
  // x86 reports "model name"; several ARM kernels only "Hardware" or
  // "Processor".
  for (std::string_view key : {"model name", "Hardware", "Processor"}) {
    // Each key scans the whole text before the next is tried, so a "model name" line wins even if
    // "Hardware" comes earlier.
    size_t line_start = 0;
    while (line_start < cpuinfo.size()) {
      size_t line_end = cpuinfo.find('\n', line_start);
      if (line_end == std::string::npos) {
        line_end = cpuinfo.size();
      }
      std::string_view line(cpuinfo.data() + line_start, line_end - line_start);
      // Advanced before the continue below, or a skipped line would be read forever. After a last
      // line without a newline this passes the end and stops the loop.
      line_start = line_end + 1;
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos ||
          Trim(line.substr(0, colon)) != key) {
        continue;
      }
      // Only the first colon splits the line, so later ones stay in the value. An empty value
      // doesn't end the search.
      std::string_view value = Trim(line.substr(colon + 1));
      if (!value.empty()) {
        return std::string(value);
      }
    }
  }
  return std::string();
}

// static
std::string SysInfo::HostName() {
  char name[HOST_NAME_MAX + 1];
  if (gethostname(name, sizeof(name)) != 0) {
    return std::string();
  }
  // gethostname() may leave a truncated name without a terminator.
  name[HOST_NAME_MAX] = '\0';
  return std::string(name);
}

// static
TimeDelta SysInfo::Uptime() {
  struct timespec ts;
  // CLOCK_BOOTTIME includes time spent suspended; the fallback, CLOCK_MONOTONIC, doesn't on Linux.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0 &&
      clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    return TimeDelta();
  }
  // Nanoseconds are cut to whole microseconds: 1999 becomes 1.
  return Seconds(ts.tv_sec) + Microseconds(ts.tv_nsec / 1000);
}

}  // namespace base

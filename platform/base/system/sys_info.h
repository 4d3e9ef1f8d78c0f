#ifndef BASE_SYSTEM_SYS_INFO_H_
#define BASE_SYSTEM_SYS_INFO_H_

#include <stdint.h>

#include <string>

#include "base/time/time.h"

namespace base {

class FilePath;

// Facts about the machine and the operating system.
class SysInfo {
 public:
  SysInfo() = delete;

  // Processors currently online; at least 1.
  static int NumberOfProcessors();

  // Physical memory in bytes; 0 when it cannot be determined.
  static uint64_t AmountOfPhysicalMemory();
  static int AmountOfPhysicalMemoryMB();
  // Memory available to new allocations without swapping, in bytes.
  static uint64_t AmountOfAvailablePhysicalMemory();
  // RLIMIT_AS of this process in bytes; 0 when unlimited.
  static uint64_t AmountOfVirtualMemory();

  // Bytes free to unprivileged users on the file system holding `path`, or
  // the total size of that file system; -1 when `path` cannot be inspected.
  static int64_t AmountOfFreeDiskSpace(const FilePath& path);
  static int64_t AmountOfTotalDiskSpace(const FilePath& path);

  // "Linux".
  static std::string OperatingSystemName();
  // Kernel release, e.g. "6.1.0-18-amd64".
  static std::string OperatingSystemVersion();
  // Leading numbers of the kernel release; missing parts are 0.
  static void OperatingSystemVersionNumbers(int32_t* major_version,
                                            int32_t* minor_version,
                                            int32_t* bugfix_version);
  // "x86_64", "x86" for any 32-bit Intel machine, otherwise the machine name
  // reported by the kernel (e.g. "aarch64").
  static std::string OperatingSystemArchitecture();

  // CPU model name from /proc/cpuinfo; empty when not reported.
  static std::string CPUModelName();

  // Network name of this machine; empty on failure.
  static std::string HostName();
  static std::string GetHostName() { return HostName(); }

  // Time since boot, including time spent suspended.
  static TimeDelta Uptime();
};

// Parses the leading "major.minor.bugfix" numbers of a kernel release
// string; absent parts are 0. Exposed for tests.
void ParseOperatingSystemVersionNumbers(const std::string& release,
                                        int32_t* major_version,
                                        int32_t* minor_version,
                                        int32_t* bugfix_version);

}  // namespace base

#endif  // BASE_SYSTEM_SYS_INFO_H_

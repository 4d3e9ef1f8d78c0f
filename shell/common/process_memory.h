#ifndef SHELL_COMMON_PROCESS_MEMORY_H_
#define SHELL_COMMON_PROCESS_MEMORY_H_

#include <stdint.h>

#include <optional>

#include "base/process/process_handle.h"

namespace kestrune {

// The operating system's view of one process's memory, in kilobytes.
struct OsMemoryDump {
  uint64_t resident_set_kb = 0;
  uint64_t private_footprint_kb = 0;
  uint64_t shared_footprint_kb = 0;
};

// Read from /proc/<pid>/status; nothing when the process is gone or the
// kernel's record lacks the figures. The private footprint is what would be
// freed if the process went away: its anonymous resident pages plus what it
// has in swap. The rest of the resident set (file-backed and shared-memory
// pages) is shared footprint.
std::optional<OsMemoryDump> DumpProcessMemory(base::ProcessId pid);
std::optional<OsMemoryDump> DumpCurrentProcessMemory();

}  // namespace kestrune

#endif  // SHELL_COMMON_PROCESS_MEMORY_H_

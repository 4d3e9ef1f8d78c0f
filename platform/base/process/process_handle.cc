/*
 * Supplies the pids of the calling process and of a given process's parent; handle and id are the
 * same number, so only the parent lookup has to read /proc.
 */
#include "base/process/process_handle.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "base/process/internal_linux.h"

namespace base {

ProcessId GetCurrentProcId() {
  return getpid();
}

ProcessHandle GetCurrentProcessHandle() {
  return GetCurrentProcId();
}

ProcessId GetProcId(ProcessHandle process) {
  return process;
}

ProcessId GetParentProcessId(ProcessHandle process) {
  if (process <= 0) {
    return -1;
  }
  std::string stat;
  std::vector<std::string> fields;
  int64_t ppid = 0;
  if (!internal::ReadProcFile(internal::ProcPath(process, "stat"), &stat) ||
      !internal::ParseProcStats(stat, &fields) ||
      !internal::GetProcStatsFieldAsInt64(fields, internal::VM_PPID, &ppid)) {
    // Not 0, because the kernel reports parent 0 for pid 1.
    return -1;
  }
  return static_cast<ProcessId>(ppid);
}

}  // namespace base

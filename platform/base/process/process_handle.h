#ifndef BASE_PROCESS_PROCESS_HANDLE_H_
#define BASE_PROCESS_PROCESS_HANDLE_H_

#include <sys/types.h>

namespace base {

// On Linux a process is named by its pid; the handle and the id are the same
// value, kept as two types so call sites say which one they mean.
using ProcessHandle = pid_t;
using ProcessId = pid_t;

constexpr ProcessHandle kNullProcessHandle = 0;
constexpr ProcessId kNullProcessId = 0;

// Id of the calling process.
ProcessId GetCurrentProcId();
ProcessHandle GetCurrentProcessHandle();
ProcessId GetProcId(ProcessHandle process);

// Parent of `process`, read from /proc/<pid>/stat. -1 when the process does
// not exist or the file cannot be parsed.
ProcessId GetParentProcessId(ProcessHandle process);

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_HANDLE_H_

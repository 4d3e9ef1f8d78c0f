#ifndef BASE_PROCESS_INTERNAL_LINUX_H_
#define BASE_PROCESS_INTERNAL_LINUX_H_

// Readers for the /proc files shared by the process and system-info code.
// Not part of the public interface.

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace base::internal {

// Field indices (0-based) of /proc/<pid>/stat.
enum ProcStatsFields {
  VM_COMM = 1,
  VM_STATE = 2,
  VM_PPID = 3,
  VM_PGRP = 4,
  VM_UTIME = 13,
  VM_STIME = 14,
  VM_NUMTHREADS = 19,
  VM_STARTTIME = 21,
  VM_VSIZE = 22,
  VM_RSS = 23,
};

// "/proc/<pid>/<entry>".
std::string ProcPath(pid_t pid, const char* entry);

// Reads a whole /proc (or any small) file. /proc files report a size of 0,
// so this reads until EOF. Returns false on error or when the file exceeds
// `max_size`.
bool ReadProcFile(const std::string& path,
                  std::string* contents,
                  size_t max_size = 1 << 20);

// Splits the contents of /proc/<pid>/stat into fields. The command name
// (field 1) is returned without its parentheses and may itself contain
// spaces and parentheses. Returns false on malformed input.
bool ParseProcStats(std::string_view stat_data,
                    std::vector<std::string>* fields);

// Parses field `index` of `fields` as a non-negative integer.
bool GetProcStatsFieldAsInt64(const std::vector<std::string>& fields,
                              size_t index,
                              int64_t* value);

// Finds "key:  <number>[ kB]" in "key: value" files such as
// /proc/<pid>/status or /proc/meminfo and returns the number (the unit is
// not applied). False when the key is missing or not numeric.
bool ParseProcKeyValueNumber(std::string_view contents,
                             std::string_view key,
                             uint64_t* value);

// Ticks of the clock used by the utime/stime/starttime fields.
int64_t ClockTicksPerSecond();

}  // namespace base::internal

#endif  // BASE_PROCESS_INTERNAL_LINUX_H_

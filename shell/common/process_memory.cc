/*
 * Turns the text of /proc/<pid>/status into memory figures in kilobytes. The file is read once and
 * each figure is then searched for in that same text.
 */
#include "shell/common/process_memory.h"

#include <stdlib.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/process/process_handle.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

// Reads "<key>:   <n> kB" from the text of /proc/<pid>/status.
std::optional<uint64_t> ReadStatusKB(std::string_view status,
                                     std::string_view key) {
  size_t pos = 0;
  while (pos < status.size()) {
    size_t end = status.find('\n', pos);
    if (end == std::string_view::npos)
      end = status.size();
    std::string_view line = status.substr(pos, end - pos);
    // For a last line without a newline this is one past the end, which ends the loop.
    pos = end + 1;
    // The size test keeps the index below in range, and the colon rejects longer names that merely
    // begin with the key.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
        line[key.size()] != ':') {
      continue;
    }
    std::string value(line.substr(key.size() + 1));
    char* parse_end = nullptr;
    // Skips leading blanks and stops at the unit: "  1234 kB" gives 1234. The copy above supplies
    // the terminating null this needs.
    const unsigned long long kb = strtoull(value.c_str(), &parse_end, 10);
    if (parse_end == value.c_str())
      return std::nullopt;
    return kb;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OsMemoryDump> DumpProcessMemory(base::ProcessId pid) {
  if (pid == base::kNullProcessId)
    return std::nullopt;
  ScopedAllowBlockingForKestrune allow_blocking;
  std::string status;
  if (!base::ReadFileToString(
          base::FilePath("/proc/" + std::to_string(pid) + "/status"),
          &status)) {
    return std::nullopt;
  }
  const std::optional<uint64_t> rss = ReadStatusKB(status, "VmRSS");
  const std::optional<uint64_t> anon = ReadStatusKB(status, "RssAnon");
  // These two are required, while the figures below count as 0 when absent.
  if (!rss || !anon)
    return std::nullopt;
  OsMemoryDump dump;
  dump.resident_set_kb = *rss;
  // With RssAnon 3000, VmSwap 500, RssFile 2000 and RssShmem 100, private is 3500 and shared 2100;
  // swap lies outside the resident set, so their sum can exceed it.
  dump.private_footprint_kb =
      *anon + ReadStatusKB(status, "VmSwap").value_or(0);
  dump.shared_footprint_kb = ReadStatusKB(status, "RssFile").value_or(0) +
                             ReadStatusKB(status, "RssShmem").value_or(0);
  return dump;
}

std::optional<OsMemoryDump> DumpCurrentProcessMemory() {
  return DumpProcessMemory(base::GetCurrentProcId());
}

}  // namespace kestrune

/*
 * Reads small /proc files and picks values out of their text. A caller builds a path with
 * ProcPath(), loads the file with ReadProcFile(), then either splits a stat line with
 * ParseProcStats() and reads numbers by index, or looks up one key in a "key: value" file. Parsing
 * works on text already in memory and reports bad input by returning false.
 */
#include "base/process/internal_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <charconv>

#include "base/posix/eintr_wrapper.h"

namespace base::internal {

std::string ProcPath(pid_t pid, const char* entry) {
  char buf[64];
  snprintf(buf, sizeof(buf), "/proc/%d/%s", static_cast<int>(pid), entry);
  return buf;
}

bool ReadProcFile(const std::string& path,
                  std::string* contents,
                  size_t max_size) {
  contents->clear();
  const int fd = HANDLE_EINTR(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd < 0) {
    return false;
  }
  char buf[4096];
  bool ok = true;
  while (true) {
    const ssize_t n = HANDLE_EINTR(read(fd, buf, sizeof(buf)));
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) {
      break;
    }
    // Checked before appending, so contents never grows past max_size; a file of exactly max_size
    // bytes still passes.
    if (contents->size() + static_cast<size_t>(n) > max_size) {
      ok = false;
      break;
    }
    contents->append(buf, static_cast<size_t>(n));
  }
  IGNORE_EINTR(close(fd));
  // A failed read hands back nothing rather than the part read so far.
  if (!ok) {
    contents->clear();
  }
  return ok;
}

bool ParseProcStats(std::string_view stat_data,
                    std::vector<std::string>* fields) {
  fields->clear();
  // The name may hold parentheses itself, so it runs from the first '(' to the last ')': "77 (a)
  // b) (c) R 12" gives "a) b) (c".
  const size_t open_paren = stat_data.find('(');
  const size_t close_paren = stat_data.rfind(')');
  if (open_paren == std::string_view::npos ||
      close_paren == std::string_view::npos || close_paren < open_paren ||
      open_paren == 0) {
    return false;
  }
  std::string_view pid = stat_data.substr(0, open_paren);
  while (!pid.empty() && pid.back() == ' ') {
    pid.remove_suffix(1);
  }
  if (pid.empty()) {
    return false;
  }
  // From here on a false return can leave fields partly filled: "12 (bash)" yields two entries and
  // then fails the count at the end.
  fields->emplace_back(pid);
  fields->emplace_back(
      stat_data.substr(open_paren + 1, close_paren - open_paren - 1));

  std::string_view rest = stat_data.substr(close_paren + 1);
  size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\n')) {
      ++pos;
    }
    const size_t start = pos;
    while (pos < rest.size() && rest[pos] != ' ' && rest[pos] != '\n') {
      ++pos;
    }
    if (pos > start) {
      fields->emplace_back(rest.substr(start, pos - start));
    }
  }
  // At least the state and ppid must follow the command name.
  return fields->size() > VM_PPID;
}

bool GetProcStatsFieldAsInt64(const std::vector<std::string>& fields,
                              size_t index,
                              int64_t* value) {
  // Name and state are text; a program named "123" must not pass for a number.
  if (index >= fields.size() || index == VM_COMM || index == VM_STATE) {
    return false;
  }
  const std::string& field = fields[index];
  int64_t result = 0;
  const auto [ptr, ec] =
      std::from_chars(field.data(), field.data() + field.size(), result);
  // The number must fill the whole field, so "12x" fails, as do an empty field and "-1".
  if (ec != std::errc() || ptr != field.data() + field.size() || result < 0) {
    return false;
  }
  *value = result;
  return true;
}

bool ParseProcKeyValueNumber(std::string_view contents,
                             std::string_view key,
                             uint64_t* value) {
  size_t line_start = 0;
  while (line_start < contents.size()) {
    size_t line_end = contents.find('\n', line_start);
    if (line_end == std::string_view::npos) {
      line_end = contents.size();
    }
    std::string_view line = contents.substr(line_start, line_end - line_start);
    line_start = line_end + 1;

    // The key must equal everything before the first colon: "Vm" does not find "VmRSS". The first
    // matching line decides the result.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.substr(0, colon) != key) {
      continue;
    }
    std::string_view number = line.substr(colon + 1);
    while (!number.empty() &&
           (number.front() == ' ' || number.front() == '\t')) {
      number.remove_prefix(1);
    }
    uint64_t result = 0;
    const auto [ptr, ec] =
        std::from_chars(number.data(), number.data() + number.size(), result);
    if (ec != std::errc() || ptr == number.data()) {
      return false;
    }
    // Only a unit may follow the number.
    std::string_view tail(ptr, number.data() + number.size() - ptr);
    // "2048 kB" passes with the tail " kB"; "12kB" fails, and value stays untouched.
    if (!tail.empty() && tail.front() != ' ') {
      return false;
    }
    *value = result;
    return true;
  }
  return false;
}

int64_t ClockTicksPerSecond() {
  // Constant for the life of the process.
  static const int64_t ticks = [] {
    const long value = sysconf(_SC_CLK_TCK);
    return value > 0 ? static_cast<int64_t>(value) : 100;
  }();
  return ticks;
}

}  // namespace base::internal

#ifndef CRASH_CRASH_DUMP_H_
#define CRASH_CRASH_DUMP_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"

// Reading and writing the pieces of the dump file format described at the
// top of crash/crashpad.h.
namespace crash_reporter {

inline constexpr char kDumpMagicLine[] = "KESTRUNE-CRASH-DUMP 1";
inline constexpr char kDumpFileExtension[] = ".dmp";
// Dumps bigger than this are not read back (a dump is a few KiB to a few
// hundred KiB; anything larger is not one of ours).
inline constexpr size_t kMaxDumpFileSize = 8 * 1024 * 1024;

// The contents of one dump file.
struct CrashDump {
  struct CrashKey {
    std::string name;
    // The key's size limit in bytes; 0 when the writer did not know it.
    size_t limit = 0;
    std::string value;
  };

  CrashDump();
  CrashDump(const CrashDump&);
  CrashDump& operator=(const CrashDump&);
  ~CrashDump();

  std::string id;
  std::string process_type;
  int64_t pid = 0;
  base::Time time;
  // 0 for a dump written without a crash.
  int signal = 0;
  std::string signal_name;
  int signal_code = 0;
  uint64_t fault_address = 0;
  uint64_t fault_pc = 0;
  std::vector<std::pair<std::string, std::string>> annotations;
  std::vector<CrashKey> crash_keys;
  // The writer ran out of room for annotations or keys.
  bool annotations_truncated = false;
  bool crash_keys_truncated = false;
  std::vector<uint64_t> backtrace;
  // The closing "end" record was present.
  bool complete = false;

  // The value of the first annotation / crash key of that name.
  std::optional<std::string> FindAnnotation(std::string_view name) const;
  const CrashKey* FindCrashKey(std::string_view name) const;
};

// Parses a dump. Fails for a missing or different magic line and for a
// known record whose fields are malformed; records of unknown kinds are
// skipped, so that newer writers stay readable.
std::optional<CrashDump> ParseCrashDump(std::string_view text);
// Reads and parses a dump file (at most kMaxDumpFileSize bytes).
std::optional<CrashDump> ReadCrashDumpFile(const base::FilePath& path);

// Whether `mode` is that of a regular file: the only kind the database keeps.
// Its files are read with base::ReadRegularFileToString, which refuses
// anything else without reading it.
bool IsRegularFileMode(unsigned mode);

// The escaping of one field: '%', ' ', control bytes and DEL become "%XX";
// everything else (UTF-8 included) stays as it is.
std::string EscapeDumpField(std::string_view field);
// The reverse; fails for a '%' not followed by two hex digits.
std::optional<std::string> UnescapeDumpField(std::string_view field);

}  // namespace crash_reporter

#endif  // CRASH_CRASH_DUMP_H_

#ifndef SHELL_COMMON_VYRK_READ_LOG_H_
#define SHELL_COMMON_VYRK_READ_LOG_H_

#include <stdint.h>

#include <string_view>

#include "base/files/file_path.h"
#include "base/files/scoped_file.h"

namespace kestrune::vyrk {

// When set (to anything), every read of a packed file is appended to a log
// per archive, for working out which files an application reads at start.
inline constexpr char kLogReadsEnvVar[] = "KESTRUNE_LOG_VYRK_READS";

// The logs live in a directory of the temporary directory that belongs to
// the user alone ("kestrune-vyrk-reads-<uid>", mode 0700). The temporary
// directory is shared with other users, so a log opened there under a
// predictable name could be a symlink or a file planted by someone else.
base::FilePath GetReadLogDirectory();

// The log of `archive_path`: its base name without ".vyrk", followed by
// "-access-log.txt", inside GetReadLogDirectory().
base::FilePath GetReadLogPath(const base::FilePath& archive_path);

// Opens the log of `archive_path` for appending, creating the directory and
// the file when needed. The file is opened with O_NOFOLLOW | O_APPEND |
// O_CLOEXEC (mode 0600) relative to the checked directory, and refused
// unless it is a regular file of the user. Invalid on any failure.
base::ScopedFD OpenReadLog(const base::FilePath& archive_path);

// Appends "<inner path>: <offset>\n" to the log of `archive_path` when
// kLogReadsEnvVar is set; the variable is looked up on every call. Each
// archive's log is opened once and kept open. False when not logging or
// when the line could not be written.
bool LogVyrkRead(const base::FilePath& archive_path,
                 std::string_view inner_path,
                 uint64_t offset);

}  // namespace kestrune::vyrk

#endif  // SHELL_COMMON_VYRK_READ_LOG_H_

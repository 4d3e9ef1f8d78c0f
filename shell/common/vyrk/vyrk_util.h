#ifndef SHELL_COMMON_VYRK_VYRK_UTIL_H_
#define SHELL_COMMON_VYRK_VYRK_UTIL_H_

#include <stddef.h>

#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "shell/common/vyrk/archive.h"

namespace kestrune::vyrk {

// The process-wide reader of the archive at `path`, opened and parsed on
// first use and kept until the process ends. Relative paths are resolved
// against the current directory at the time of the call, so a later chdir()
// neither aliases two archives nor loses one. Empty when the file cannot be
// opened or its header is invalid; such failures are not remembered.
std::shared_ptr<Archive> GetOrCreateVyrkArchive(const base::FilePath& path);

// Splits `full_path` at the deepest component whose final extension is
// ".vyrk" (any ASCII case) and that is not a real directory. On true
// `vyrk_path` is the archive and `relative_path` the path inside it; with
// `allow_root` the archive itself gives an empty `relative_path`, otherwise
// it does not count as lying in the archive. Outputs are untouched on false.
bool GetVyrkArchivePath(const base::FilePath& full_path,
                        base::FilePath* vyrk_path,
                        base::FilePath* relative_path,
                        bool allow_root = false);

// Whole-file read that also serves paths inside archives (packed or
// unpacked). The caller must allow blocking. False on any failure, also
// when the archive has fewer bytes than the entry claims.
bool ReadFileToString(const base::FilePath& path, std::string* contents);

// Returns only when the SHA-256 digest of the data equals the record's hash;
// otherwise ends the process with a fatal log line.
void ValidateIntegrityOrDie(const char* data,
                            size_t size,
                            const IntegrityPayload& integrity);

}  // namespace kestrune::vyrk

#endif  // SHELL_COMMON_VYRK_VYRK_UTIL_H_

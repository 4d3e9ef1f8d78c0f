#ifndef SHELL_COMMON_VYRK_SCOPED_TEMPORARY_FILE_H_
#define SHELL_COMMON_VYRK_SCOPED_TEMPORARY_FILE_H_

#include <stdint.h>

#include <optional>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "shell/common/vyrk/archive.h"

namespace kestrune::vyrk {

// A temporary file holding a copy of one packed file, deleted when this
// object goes away.
class ScopedTemporaryFile {
 public:
  ScopedTemporaryFile();
  ScopedTemporaryFile(const ScopedTemporaryFile&) = delete;
  ScopedTemporaryFile& operator=(const ScopedTemporaryFile&) = delete;
  virtual ~ScopedTemporaryFile();

  // Fills the file with the `size` bytes at `offset` of `src`, creating it
  // in the temporary directory first if needed. Fails when the bytes are not
  // all there. `extension` is accepted for callers that know it; the name of
  // the file does not depend on it. A present `integrity` is checked and a
  // mismatch ends the process.
  bool InitFromFile(base::File* src,
                    const base::FilePath::StringType& extension,
                    uint64_t offset,
                    uint64_t size,
                    const std::optional<IntegrityPayload>& integrity);

  const base::FilePath& path() const { return path_; }

 private:
  base::FilePath path_;
};

}  // namespace kestrune::vyrk

#endif  // SHELL_COMMON_VYRK_SCOPED_TEMPORARY_FILE_H_

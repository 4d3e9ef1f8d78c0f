#ifndef BASE_FILES_IMPORTANT_FILE_WRITER_H_
#define BASE_FILES_IMPORTANT_FILE_WRITER_H_

#include <string_view>

#include "base/files/file_path.h"

namespace base {

// Writes files that must never be seen half-written, such as settings or
// session state: after a crash or power loss the file holds either the old
// or the new contents.
class ImportantFileWriter {
 public:
  ImportantFileWriter() = delete;

  // Writes `data` to a temporary file in the directory of `path`, flushes it
  // to disk and renames it over `path`. On any failure the previous file
  // stays intact, the temporary file is removed and false is returned. The
  // file ends up with mode 0600. Blocks.
  static bool WriteFileAtomically(const FilePath& path, std::string_view data);
};

}  // namespace base

#endif  // BASE_FILES_IMPORTANT_FILE_WRITER_H_

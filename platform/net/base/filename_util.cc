/*
 * Converts between file: URLs and local paths, unescaping one way and escaping the other; the
 * output path is cleared before the checks, so a refused URL leaves it empty.
 */
#include "net/base/filename_util.h"

#include <string>

#include "base/strings/escape.h"

namespace net {

bool FileURLToFilePath(const GURL& url, base::FilePath* file_path) {
  *file_path = base::FilePath();
  if (!url.is_valid() || !url.SchemeIsFile())
    return false;
  const std::string host = url.host();
  if (!host.empty() && host != "localhost")
    return false;
  std::string path;
  // An escaped slash (%2F) is refused rather than decoded, as decoding would add a directory
  // level.
  if (!base::UnescapeBinaryURLComponentSafe(url.path_piece(),
                                            /*fail_on_path_separators=*/true,
                                            &path) ||
      path.empty() || path[0] != '/') {
    return false;
  }
  *file_path = base::FilePath(path);
  return true;
}

GURL FilePathToFileURL(const base::FilePath& path) {
  return GURL("file://" + base::EscapePath(path.value()));
}

}  // namespace net

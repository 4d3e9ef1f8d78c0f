#ifndef NET_BASE_FILENAME_UTIL_H_
#define NET_BASE_FILENAME_UTIL_H_

#include "base/files/file_path.h"
#include "url/gurl.h"

namespace net {

// The local path of a file: URL with an empty (or "localhost") host: its
// path unescaped. False for other URLs, and for a path whose escapes hide a
// path separator or a control character, which no real file name needs.
bool FileURLToFilePath(const GURL& url, base::FilePath* file_path);

// The file: URL of an absolute path, escaped as needed.
GURL FilePathToFileURL(const base::FilePath& path);

}  // namespace net

#endif  // NET_BASE_FILENAME_UTIL_H_

#ifndef NET_BASE_GENERATE_FILENAME_H_
#define NET_BASE_GENERATE_FILENAME_H_

#include <string>

#include "base/files/file_path.h"
#include "url/gurl.h"

namespace net {

// The file name a download is saved under: the Content-Disposition's name,
// else `suggested_name`, else the URL's last path segment, else
// `default_name` ("download" when that is empty too). Whatever a server or
// page sent is made safe to use inside a directory: path separators,
// NUL and control characters become '_', leading dots and surrounding
// blanks and trailing dots go (no hidden files, no "." or ".."), bytes that
// are not UTF-8 become '_', and the name is cut to kMaxFileNameBytes
// keeping its extension. `referrer_charset` and `mime_type` are accepted
// for the callers' sake; names are UTF-8 here.
base::FilePath GenerateFileName(const GURL& url,
                                const std::string& content_disposition,
                                const std::string& referrer_charset,
                                const std::string& suggested_name,
                                const std::string& mime_type,
                                const std::string& default_name);

// Room is left below the file system's 255 for the partial file's suffix
// and a " (N)" that keeps a name free.
inline constexpr size_t kMaxFileNameBytes = 200;

// `name` made safe as above; empty when nothing of it is left.
std::string SanitizeFileName(const std::string& name);

}  // namespace net

#endif  // NET_BASE_GENERATE_FILENAME_H_

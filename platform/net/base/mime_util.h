#ifndef NET_BASE_MIME_UTIL_H_
#define NET_BASE_MIME_UTIL_H_

#include <string>
#include <string_view>

#include "base/files/file_path.h"

namespace net {

// The MIME type of a file extension (without the dot, any case) from the
// platform's own table of the types pages and applications use; false when
// the table does not know it.
bool GetWellKnownMimeTypeFromExtension(std::string_view extension,
                                       std::string* mime_type);
// The same for a file path's last extension; false for none.
bool GetMimeTypeFromFile(const base::FilePath& path, std::string* mime_type);

// The MIME type the desktop's shared MIME table gives a file's name ("" when
// it does not know the name), as file managers show it.
std::string GetSharedMimeTypeOfName(const base::FilePath& path);

// Whether bytes of `mime_type` (lower case, no parameters) are text that
// the charset applies to.
bool MimeTypeIsText(std::string_view mime_type);

}  // namespace net

#endif  // NET_BASE_MIME_UTIL_H_

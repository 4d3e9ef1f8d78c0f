#ifndef COMPONENTS_OS_CRYPT_SYNC_KEY_FILE_LINUX_H_
#define COMPONENTS_OS_CRYPT_SYNC_KEY_FILE_LINUX_H_

#include <optional>
#include <string>

#include "base/files/file_path.h"

namespace os_crypt {

// The file in the user-data directory that holds the basic store's key:
// random bytes, readable by the user only.
inline constexpr char kKeyFileName[] = "Safe Storage Key";
inline constexpr size_t kKeyFileSize = 32;

// The key held in `path`. With `create`, a missing file is made first
// (mode 0600, random contents; a file another process made meanwhile is
// read instead). Empty when there is no key, and when the file is not a
// regular file of this user of exactly kKeyFileSize bytes that nobody else
// may read or write: a key others can see protects nothing, and a key file
// that is not ours is never overwritten, since what it encrypted would be
// lost. Blocks.
std::optional<std::string> ReadKeyFile(const base::FilePath& path, bool create);

}  // namespace os_crypt

#endif  // COMPONENTS_OS_CRYPT_SYNC_KEY_FILE_LINUX_H_

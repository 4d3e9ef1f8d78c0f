#ifndef COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_UTIL_LINUX_H_
#define COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_UTIL_LINUX_H_

#include <string>

#include "base/files/file_path.h"
#include "base/nix/xdg_util.h"

namespace os_crypt {

// The key stores OS encryption can use on Linux, in the numbering the
// browser records.
enum class SelectedLinuxBackend {
  // Not decided yet.
  DEFER = 0,
  // A key kept in the browser's own files, obfuscated only.
  BASIC_TEXT = 1,
  GNOME_LIBSECRET = 2,
  KWALLET = 3,
  KWALLET5 = 4,
  KWALLET6 = 5,
};

// The file in the user-data directory whose presence says that no key
// store may be used.
inline constexpr char kDisableLocalEncryptionFileName[] =
    "Disable Local Encryption";

// The store to use: the one `type` names when it names one ("basic",
// "gnome-libsecret", "kwallet", "kwallet5", "kwallet6"); otherwise the
// basic store when `use_backend` is false; otherwise the desktop's own
// (KWallet of its version on KDE 4 to 6, the secret service on GNOME-like
// desktops, the basic store elsewhere).
SelectedLinuxBackend SelectBackend(const std::string& type,
                                   bool use_backend,
                                   base::nix::DesktopEnvironment desktop_env);

// False when `user_data_dir` holds kDisableLocalEncryptionFileName. Reads
// the file system.
bool GetBackendUse(const base::FilePath& user_data_dir);

}  // namespace os_crypt

#endif  // COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_UTIL_LINUX_H_

#ifndef COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_CONFIG_LINUX_H_
#define COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_CONFIG_LINUX_H_

#include <string>

#include "base/files/file_path.h"

namespace os_crypt {

// What the browser tells OS encryption about where and how to keep its key.
struct Config {
  // The key store asked for on the command line ("basic", "gnome-libsecret",
  // "kwallet", "kwallet5", "kwallet6"), empty to choose by desktop.
  std::string store;
  // Under these names the key is filed in the key store.
  std::string product_name;
  std::string application_name;
  // Whether a choice stored in the user-data directory is honoured.
  bool should_use_preference = false;
  // Where that choice is stored.
  base::FilePath user_data_path;
};

}  // namespace os_crypt

#endif  // COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_CONFIG_LINUX_H_

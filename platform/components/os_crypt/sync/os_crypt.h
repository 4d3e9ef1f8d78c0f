#ifndef COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_
#define COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_

#include <memory>

#include "components/os_crypt/sync/key_storage_config_linux.h"

// The process's synchronous OS encryption. Here it only keeps what the
// browser configured it with; encrypting with a key store arrives with the
// modules that encrypt (the key stores' libraries are not used yet).
class OSCrypt {
 public:
  OSCrypt() = delete;

  // Replaces the configuration. UI thread.
  static void SetConfig(std::unique_ptr<os_crypt::Config> config);
  // The configuration last set, or null.
  static const os_crypt::Config* GetConfig();
  static void ClearConfigForTesting();
};

#endif  // COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_

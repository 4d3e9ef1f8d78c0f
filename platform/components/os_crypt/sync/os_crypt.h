#ifndef COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_
#define COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_

#include <memory>
#include <string>
#include <string_view>

#include "components/os_crypt/sync/key_storage_config_linux.h"
#include "components/os_crypt/sync/key_storage_util_linux.h"

// The process's synchronous OS encryption: AES-256-GCM under a key that
// never ships with the program. Ciphertexts are a version tag followed by
// the sealed message (see crypto/aes_gcm.h), the tag bound in as
// associated data:
//  - "v11": the key filed in the secret service (the libsecret store);
//  - "v10": the key in the user-data directory's private key file (the
//    basic store), which only the file's permissions protect; it counts as
//    no OS encryption at all (IsEncryptionAvailable() is false), and callers
//    decide whether to use it anyway.
// KWallet stores are not supported: with one selected nothing encrypts.
// Keys are fetched on first use. UI thread.
class OSCrypt {
 public:
  OSCrypt() = delete;

  // Replaces the configuration and forgets any key fetched before.
  static void SetConfig(std::unique_ptr<os_crypt::Config> config);
  // The configuration last set, or null.
  static const os_crypt::Config* GetConfig();
  // The store chosen for this configuration; DEFER (the start) encrypts
  // with nothing.
  static void SetSelectedBackend(os_crypt::SelectedLinuxBackend backend);

  // Whether a key store protects the key: the secret service answered.
  static bool IsEncryptionAvailable();
  // With the key store's key when there is one, else, when the basic store
  // was selected, with its key file (created on first use). False when
  // neither is usable.
  static bool EncryptString(std::string_view plaintext, std::string* ciphertext);
  // False for an unknown tag, a key that cannot be had, or a message that
  // does not authenticate.
  static bool DecryptString(std::string_view ciphertext, std::string* plaintext);

  static void ClearConfigForTesting();
};

#endif  // COMPONENTS_OS_CRYPT_SYNC_OS_CRYPT_H_

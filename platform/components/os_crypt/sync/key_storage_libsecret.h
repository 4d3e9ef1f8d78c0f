#ifndef COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_LIBSECRET_H_
#define COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_LIBSECRET_H_

#include <optional>
#include <string>

namespace os_crypt {

// The attribute and schema under which the key is filed in the secret
// service.
inline constexpr char kSecretSchemaName[] = "org.kestrune.SafeStorage";
inline constexpr char kSecretApplicationAttribute[] = "application";

// The application's key from the secret service on the session bus
// (libsecret): the one filed for `application_name`, or, when none is,
// a new random one filed in the default collection under the label
// "<application_name> Safe Storage". Empty when no service answers, the
// collection stays locked, or the filed secret is not a key of ours (it is
// then left alone). Blocks on D-Bus.
std::optional<std::string> GetKeyFromSecretService(
    const std::string& application_name);

}  // namespace os_crypt

#endif  // COMPONENTS_OS_CRYPT_SYNC_KEY_STORAGE_LIBSECRET_H_

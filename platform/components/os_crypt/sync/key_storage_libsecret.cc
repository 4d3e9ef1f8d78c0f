/*
 * Fetches an application's key from the secret service through libsecret, or makes and files one.
 * The key is stored as Base64 text because the password functions take C strings and random bytes
 * may include zeros. A lookup error or a malformed secret ends the call without a key, so a new
 * one is made only when the lookup worked and found nothing.
 */
#include "components/os_crypt/sync/key_storage_libsecret.h"

#include <libsecret/secret.h>

#include "base/base64.h"
#include "base/logging.h"
#include "crypto/aes_gcm.h"
#include "crypto/random.h"

namespace os_crypt {

namespace {

const SecretSchema* Schema() {
  // The flag makes lookups go by the attribute alone, not the schema name; the null entry ends the
  // attribute list.
  static const SecretSchema schema = {
      kSecretSchemaName,
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{kSecretApplicationAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Frees the error after copying its text, so callers must not use it afterwards.
std::string TakeError(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error)
    g_error_free(error);
  return message;
}

}  // namespace

std::optional<std::string> GetKeyFromSecretService(
    const std::string& application_name) {
  GError* error = nullptr;
  gchar* stored = secret_password_lookup_sync(
      Schema(), nullptr, &error, kSecretApplicationAttribute,
      application_name.c_str(), nullptr);
  if (error) {
    LOG(WARNING) << "The secret service gave no key: " << TakeError(error);
    return std::nullopt;
  }
  if (stored) {
    std::string key;
    const bool ok = base::Base64Decode(stored, &key) &&
                    key.size() == crypto::kAesGcmKeySize;
    secret_password_free(stored);
    if (!ok) {
      LOG(ERROR) << "The secret service holds a safe storage key for "
                 << application_name << " that is not one of ours";
      return std::nullopt;
    }
    return key;
  }

  std::string key(crypto::kAesGcmKeySize, '\0');
  crypto::RandBytes(key.data(), key.size());
  const std::string encoded = base::Base64Encode(key);
  const std::string label = application_name + " Safe Storage";
  if (!secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), encoded.c_str(), nullptr,
                                  &error, kSecretApplicationAttribute,
                                  application_name.c_str(), nullptr)) {
    LOG(WARNING) << "The secret service did not keep a key: "
                 << TakeError(error);
    // The new key is dropped: it was not filed, so a later run could not get it back.
    return std::nullopt;
  }
  return key;
}

}  // namespace os_crypt

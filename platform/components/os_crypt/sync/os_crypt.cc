/*
 * Seals and opens strings under one of two keys, both kept with the configuration and the selected
 * backend in a single process-wide State. Each key is fetched when first needed, and every setter
 * drops both, so the next call fetches again under the new settings. Encryption picks its key by
 * what is available, while decryption picks it by the tag at the front of the ciphertext.
 */
#include "components/os_crypt/sync/os_crypt.h"

#include <optional>
#include <utility>

#include "base/no_destructor.h"
#include "components/os_crypt/sync/key_file_linux.h"
#include "components/os_crypt/sync/key_storage_libsecret.h"
#include "crypto/aes_gcm.h"

namespace {

// Both tags must stay three characters long, because DecryptString() splits its input at that
// fixed offset.
constexpr std::string_view kKeyStoreTag = "v11";
constexpr std::string_view kKeyFileTag = "v10";

struct State {
  std::unique_ptr<os_crypt::Config> config;
  os_crypt::SelectedLinuxBackend backend =
      os_crypt::SelectedLinuxBackend::DEFER;
  // Asked once per configuration; an empty answer is kept too, so a
  // missing service costs one round trip, not one per call.
  bool key_store_asked = false;
  std::optional<std::string> key_store_key;
  std::optional<std::string> key_file_key;
};

State& GetState() {
  static base::NoDestructor<State> state;
  return *state;
}

const std::optional<std::string>& KeyStoreKey() {
  State& state = GetState();
  if (!state.key_store_asked) {
    // Set even when no lookup follows, for want of a config or of the right backend. That is
    // harmless because the setters clear it through ForgetKeys().
    state.key_store_asked = true;
    if (state.config &&
        state.backend == os_crypt::SelectedLinuxBackend::GNOME_LIBSECRET) {
      state.key_store_key =
          os_crypt::GetKeyFromSecretService(state.config->application_name);
    }
  }
  return state.key_store_key;
}

const std::optional<std::string>& KeyFileKey(bool create) {
  State& state = GetState();
  // A failed read is not remembered, unlike the key store's answer. A decryption that found no key
  // file therefore does not stop a later encryption from creating one.
  if (!state.key_file_key && state.config &&
      !state.config->user_data_path.empty()) {
    state.key_file_key = os_crypt::ReadKeyFile(
        state.config->user_data_path.Append(os_crypt::kKeyFileName), create);
  }
  return state.key_file_key;
}

void ForgetKeys() {
  State& state = GetState();
  state.key_store_asked = false;
  state.key_store_key.reset();
  state.key_file_key.reset();
}

}  // namespace

// static
void OSCrypt::SetConfig(std::unique_ptr<os_crypt::Config> config) {
  GetState().config = std::move(config);
  ForgetKeys();
}

// static
const os_crypt::Config* OSCrypt::GetConfig() {
  return GetState().config.get();
}

// static
void OSCrypt::SetSelectedBackend(os_crypt::SelectedLinuxBackend backend) {
  GetState().backend = backend;
  ForgetKeys();
}

// static
bool OSCrypt::IsEncryptionAvailable() {
  return KeyStoreKey().has_value();
}

// static
bool OSCrypt::EncryptString(std::string_view plaintext,
                            std::string* ciphertext) {
  std::string_view tag = kKeyStoreTag;
  const std::optional<std::string>* key = &KeyStoreKey();
  if (!key->has_value()) {
    if (GetState().backend != os_crypt::SelectedLinuxBackend::BASIC_TEXT)
      return false;
    tag = kKeyFileTag;
    key = &KeyFileKey(/*create=*/true);
    if (!key->has_value())
      return false;
  }
  std::optional<std::string> sealed = crypto::AesGcmSeal(**key, plaintext, tag);
  if (!sealed)
    return false;
  *ciphertext = std::string(tag) + *sealed;
  return true;
}

// static
bool OSCrypt::DecryptString(std::string_view ciphertext,
                            std::string* plaintext) {
  // For shorter input substr() yields what there is: "v1" matches neither tag, so the function
  // returns before substr(3) could throw.
  const std::string_view tag = ciphertext.substr(0, 3);
  const std::optional<std::string>* key = nullptr;
  // The selected backend is not consulted for the key file. Nothing is created here, since a fresh
  // key could not open an existing message.
  if (tag == kKeyStoreTag)
    key = &KeyStoreKey();
  else if (tag == kKeyFileTag)
    key = &KeyFileKey(/*create=*/false);
  if (!key || !key->has_value())
    return false;
  std::optional<std::string> opened =
      crypto::AesGcmOpen(**key, ciphertext.substr(3), tag);
  if (!opened)
    return false;
  *plaintext = std::move(*opened);
  return true;
}

// static
void OSCrypt::ClearConfigForTesting() {
  GetState().config.reset();
  GetState().backend = os_crypt::SelectedLinuxBackend::DEFER;
  ForgetKeys();
}

// process._linkedBinding("kestrune_browser_safe_storage"): the safeStorage
// module, string encryption with the OS encryption the browser configured
// at start-up. Before the application is ready nothing touches it.

#include <string>
#include <string_view>

#include "components/os_crypt/sync/os_crypt.h"
#include "gin/converter.h"
#include "node_buffer.h"
#include "shell/browser/browser.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

// Both encryptString and decryptString throw this text in place of their "not available" message
// when the cause is that the browser isn't ready yet.
constexpr char kNotReady[] = "safeStorage cannot be used before app is ready";
constexpr char kBasicTextBackend[] = "basic_text";

// One flag for the whole process, off until script turns it on. It is read in
// IsEncryptionAvailable() and counts there just for the "basic_text" backend.
bool g_use_plain_text = false;

bool IsReady() {
  kestrune::Browser* browser = kestrune::Browser::Get();
  return browser && browser->is_ready();
}

// Answers "unknown" in two cases, before the browser is ready and when there is no browser process
// object, so a caller can't tell them apart from the name.
std::string GetSelectedStorageBackend() {
  if (!IsReady())
    return "unknown";
  kestrune::BrowserProcessImpl* process = kestrune::BrowserProcessImpl::Get();
  return process ? process->GetLinuxStorageBackend() : "unknown";
}

// Readiness is tested first so that OSCrypt isn't asked too early. If OSCrypt then says no, the
// plain text flag can still allow it: flag on with "basic_text" gives true, flag on with another
// backend name stays false.
bool IsEncryptionAvailable() {
  if (!IsReady())
    return false;
  if (OSCrypt::IsEncryptionAvailable())
    return true;
  return g_use_plain_text && GetSelectedStorageBackend() == kBasicTextBackend;
}

void SetUsePlainTextEncryption(bool use_plain_text) {
  g_use_plain_text = use_plain_text;
}

v8::Local<v8::Value> EncryptString(v8::Isolate* isolate,
                                   const std::string& plaintext) {
  gin_helper::ErrorThrower thrower(isolate);
  if (!IsEncryptionAvailable()) {
    thrower.ThrowError(
        IsReady() ? "Error while encrypting the text provided to "
                    "safeStorage.encryptString. Encryption is not available."
                  : kNotReady);
    return v8::Local<v8::Value>();
  }
  std::string ciphertext;
  if (!OSCrypt::EncryptString(plaintext, &ciphertext)) {
    thrower.ThrowError(
        "Error while encrypting the text provided to "
        "safeStorage.encryptString.");
    return v8::Local<v8::Value>();
  }
  // The ciphertext is raw bytes, so it goes out as a Buffer and not as a string. It is copied
  // because the local std::string dies on return. A failed allocation gives an empty handle.
  v8::Local<v8::Object> buffer;
  if (!node::Buffer::Copy(isolate, ciphertext.data(), ciphertext.size())
           .ToLocal(&buffer)) {
    return v8::Local<v8::Value>();
  }
  return buffer;
}

// Takes the raw arguments so that a wrong type gets this method's own message. After a throw the
// empty string returned is a filler; script sees the exception.
std::string DecryptString(v8::Isolate* isolate, gin_helper::Arguments* args) {
  gin_helper::ErrorThrower thrower(isolate);
  if (!IsEncryptionAvailable()) {
    thrower.ThrowError(
        IsReady() ? "Error while decrypting the ciphertext provided to "
                    "safeStorage.decryptString. Decryption is not available."
                  : kNotReady);
    return std::string();
  }
  // Peeking yields an empty handle when script passed no argument, hence the IsEmpty() test before
  // HasInstance().
  v8::Local<v8::Value> buffer = args->PeekNext();
  if (buffer.IsEmpty() || !node::Buffer::HasInstance(buffer)) {
    thrower.ThrowError(
        "Expected the first argument of decryptString() to be a buffer");
    return std::string();
  }
  const std::string ciphertext(node::Buffer::Data(buffer),
                               node::Buffer::Length(buffer));
  // An empty buffer decrypts to an empty string without an error; the tag test below would refuse
  // it.
  if (ciphertext.empty())
    return std::string();
  // Needs one of two three-byte tags in front. Shorter input just gives a shorter tag: the two
  // bytes "v1" match neither and throw.
  const std::string_view tag = std::string_view(ciphertext).substr(0, 3);
  if (tag != "v10" && tag != "v11") {
    thrower.ThrowError(
        "Error while decrypting the ciphertext provided to "
        "safeStorage.decryptString. Ciphertext does not appear to be "
        "encrypted.");
    return std::string();
  }
  std::string plaintext;
  if (!OSCrypt::DecryptString(ciphertext, &plaintext)) {
    thrower.ThrowError(
        "Error while decrypting the ciphertext provided to "
        "safeStorage.decryptString.");
    return std::string();
  }
  return plaintext;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("decryptString", &DecryptString);
  dict.SetMethod("encryptString", &EncryptString);
  dict.SetMethod("getSelectedStorageBackend", &GetSelectedStorageBackend);
  dict.SetMethod("isEncryptionAvailable", &IsEncryptionAvailable);
  dict.SetMethod("setUsePlainTextEncryption", &SetUsePlainTextEncryption);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_safe_storage, Initialize)

/*
 * Implements SecureHash on GLib's GChecksum. Create() pairs a checksum type with its digest
 * length; Update() then feeds the checksum, Clone() can fork its state, and Finish() reads the
 * digest and ends the object's use.
 */
#include "crypto/secure_hash.h"

#include <glib.h>
#include <string.h>

#include <limits>

#include "base/check.h"

namespace crypto {

namespace {

class GLibSecureHash : public SecureHash {
 public:
  // Takes ownership of `checksum`, which the destructor frees.
  GLibSecureHash(GChecksum* checksum, size_t length)
      : checksum_(checksum), length_(length) {}
  ~GLibSecureHash() override { g_checksum_free(checksum_); }

  void Update(const void* input, size_t len) override {
    DCHECK(!finished_);
    const guchar* data = static_cast<const guchar*>(input);
    // The GLib length parameter is signed; feed oversized input in chunks.
    constexpr size_t kMaxChunk =
        static_cast<size_t>(std::numeric_limits<gssize>::max());
    // Empty input skips the loop, so its possibly null pointer never reaches GLib.
    while (len > 0) {
      size_t chunk = len < kMaxChunk ? len : kMaxChunk;
      g_checksum_update(checksum_, data, static_cast<gssize>(chunk));
      data += chunk;
      len -= chunk;
    }
  }

  void Finish(void* output, size_t len) override {
    DCHECK(!finished_);
    finished_ = true;
    // Large enough for SHA-512, the longest digest Create() offers.
    guint8 digest[64];
    gsize digest_len = sizeof(digest);
    g_checksum_get_digest(checksum_, digest, &digest_len);
    // With `len` 4 only the first four bytes are written; a `len` beyond the digest leaves the
    // rest of `output` untouched.
    memcpy(output, digest, len < digest_len ? len : digest_len);
  }

  std::unique_ptr<SecureHash> Clone() const override {
    return std::make_unique<GLibSecureHash>(g_checksum_copy(checksum_),
                                            length_);
  }

  size_t GetHashLength() const override { return length_; }

 private:
  GChecksum* const checksum_;
  const size_t length_;
  bool finished_ = false;
};

}  // namespace

// static
std::unique_ptr<SecureHash> SecureHash::Create(Algorithm type) {
  switch (type) {
    case SHA256:
      return std::make_unique<GLibSecureHash>(g_checksum_new(G_CHECKSUM_SHA256),
                                              32);
    case SHA512:
      return std::make_unique<GLibSecureHash>(g_checksum_new(G_CHECKSUM_SHA512),
                                              64);
  }
  NOTREACHED();
  return nullptr;
}

}  // namespace crypto

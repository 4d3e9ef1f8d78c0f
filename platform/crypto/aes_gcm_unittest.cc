/*
 * Checks sealing and opening against each other rather than against fixed vectors, since the
 * random nonce makes each sealed message different. Covers round trips, tampering and wrong key
 * sizes.
 */
#include "crypto/aes_gcm.h"

#include <string>

#include "gtest/gtest.h"

namespace crypto {
namespace {

const std::string kKey(kAesGcmKeySize, '\x5a');

TEST(AesGcmTest, RoundTripsWithAFreshNonceEachTime) {
  // The explicit length 10 keeps the bytes after the embedded NUL.
  for (const std::string& plaintext :
       {std::string(), std::string("a"), std::string("h\xc3\xa9llo \0 w", 10),
        std::string(100000, 'x')}) {
    std::optional<std::string> a = AesGcmSeal(kKey, plaintext, "ad");
    std::optional<std::string> b = AesGcmSeal(kKey, plaintext, "ad");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(kAesGcmNonceSize + plaintext.size() + kAesGcmTagSize, a->size());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(plaintext, AesGcmOpen(kKey, *a, "ad"));
    EXPECT_EQ(plaintext, AesGcmOpen(kKey, *b, "ad"));
  }
}

TEST(AesGcmTest, AnyChangeFailsToOpen) {
  // 39 bytes: 12 of nonce, 11 of text and 16 of tag.
  const std::string sealed = *AesGcmSeal(kKey, "secret text", "v10");
  // Every single flipped bit, in nonce, body and tag.
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    changed[i] ^= 0x01;
    EXPECT_FALSE(AesGcmOpen(kKey, changed, "v10")) << "byte " << i;
  }
  EXPECT_FALSE(AesGcmOpen(kKey, sealed.substr(0, sealed.size() - 1), "v10"));
  EXPECT_FALSE(AesGcmOpen(kKey, sealed + "x", "v10"));
  EXPECT_FALSE(AesGcmOpen(kKey, sealed, "v11"));
  EXPECT_FALSE(AesGcmOpen(std::string(kAesGcmKeySize, '\x5b'), sealed, "v10"));
  EXPECT_FALSE(AesGcmOpen(kKey, "", "v10"));
  // The untouched message still opens, so the failures above come from the changes.
  EXPECT_TRUE(AesGcmOpen(kKey, sealed, "v10"));
}

TEST(AesGcmTest, KeysOfAnotherSizeAreRefused) {
  EXPECT_FALSE(AesGcmSeal(std::string(16, 'k'), "x", ""));
  EXPECT_FALSE(AesGcmSeal("", "x", ""));
  // 28 bytes pass the length check, which leaves the 33-byte key as the reason for refusal.
  EXPECT_FALSE(AesGcmOpen(std::string(33, 'k'),
                          std::string(kAesGcmNonceSize + kAesGcmTagSize, 0),
                          ""));
}

}  // namespace
}  // namespace crypto

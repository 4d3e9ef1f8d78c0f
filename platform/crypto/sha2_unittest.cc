/*
 * Checks the one-shot hashes against known digests, then uses them as the reference for the
 * incremental interface. The incremental test feeds the same text in pieces and forks the state
 * midway, so it covers chunking, cloning and both algorithms.
 */
#include "crypto/sha2.h"

#include <gtest/gtest.h>

#include "base/strings/string_number_conversions.h"
#include "crypto/secure_hash.h"

namespace crypto {
namespace {

TEST(SHA2Test, KnownVectors) {
  // The 56-byte input matters because its padding, at least one byte plus an 8-byte length, no
  // longer fits in the first 64-byte block. The million bytes run through many blocks.
  struct {
    std::string input;
    const char* sha256;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // Cut to ten characters so that the million-byte input does not flood a failure message.
    SCOPED_TRACE(c.input.substr(0, 10));
    std::string digest = SHA256HashString(c.input);
    ASSERT_EQ(kSHA256Length, digest.size());
    EXPECT_EQ(c.sha256, base::HexEncodeLower(digest));
    EXPECT_EQ(c.sha256,
              base::HexEncodeLower(SHA256Hash(base::as_byte_span(c.input))));
  }
  EXPECT_EQ(
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
      base::HexEncodeLower(SHA512HashString("abc")));
}

TEST(SHA2Test, TruncatedOutput) {
  // Four bytes make eight hex digits, the start of the "abc" digest above.
  uint8_t out[4] = {};
  SHA256HashString("abc", out, sizeof(out));
  EXPECT_EQ("ba7816bf", base::HexEncodeLower(out));
}

TEST(SecureHashTest, IncrementalMatchesOneShot) {
  const std::string data = "The quick brown fox jumps over the lazy dog";
  auto hash = SecureHash::Create(SecureHash::SHA256);
  EXPECT_EQ(kSHA256Length, hash->GetHashLength());
  // Uneven chunks, including an empty one.
  hash->Update(std::string_view(data).substr(0, 3));
  hash->Update(std::string_view());
  hash->Update(std::string_view(data).substr(3, 20));
  // Forked after 3 + 20 = 23 bytes, before the original takes the rest, so a state shared between
  // the two would spoil both digests.
  std::unique_ptr<SecureHash> fork = hash->Clone();
  hash->Update(std::string_view(data).substr(23));
  uint8_t digest[kSHA256Length];
  hash->Finish(digest, sizeof(digest));
  EXPECT_EQ(base::HexEncode(SHA256HashString(data)), base::HexEncode(digest));

  // The clone carries the state at the time it was made.
  fork->Update(std::string_view("!"));
  uint8_t fork_digest[kSHA256Length];
  fork->Finish(fork_digest);
  EXPECT_EQ(base::HexEncode(SHA256HashString(data.substr(0, 23) + "!")),
            base::HexEncode(fork_digest));

  auto sha512 = SecureHash::Create(SecureHash::SHA512);
  EXPECT_EQ(kSHA512Length, sha512->GetHashLength());
  // Split input must give the same digest as "abc" in one call.
  sha512->Update(std::string_view("ab"));
  sha512->Update(std::string_view("c"));
  uint8_t digest512[kSHA512Length];
  sha512->Finish(digest512);
  EXPECT_EQ(base::HexEncode(SHA512HashString("abc")),
            base::HexEncode(digest512));
}

}  // namespace
}  // namespace crypto

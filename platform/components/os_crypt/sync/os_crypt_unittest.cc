#include "components/os_crypt/sync/os_crypt.h"

#include <memory>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "components/os_crypt/sync/key_file_linux.h"
#include "gtest/gtest.h"

namespace {

using os_crypt::SelectedLinuxBackend;

class OSCryptTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    Configure(dir_.GetPath(), SelectedLinuxBackend::BASIC_TEXT);
  }
  void TearDown() override { OSCrypt::ClearConfigForTesting(); }

  static void Configure(const base::FilePath& dir,
                        SelectedLinuxBackend backend) {
    auto config = std::make_unique<os_crypt::Config>();
    config->application_name = "Test App";
    config->user_data_path = dir;
    OSCrypt::SetConfig(std::move(config));
    OSCrypt::SetSelectedBackend(backend);
  }

  base::ScopedTempDir dir_;
};

TEST_F(OSCryptTest, TheBasicStoreEncryptsWithItsKeyFile) {
  // The key file protects less than a key store: it does not count as
  // OS encryption, though it encrypts.
  EXPECT_FALSE(OSCrypt::IsEncryptionAvailable());
  std::string ciphertext;
  ASSERT_TRUE(OSCrypt::EncryptString("caf\xc3\xa9 \xf0\x9f\x94\x91", &ciphertext));
  EXPECT_EQ("v10", ciphertext.substr(0, 3));
  EXPECT_EQ(std::string::npos, ciphertext.find("caf"));
  EXPECT_TRUE(base::PathExists(dir_.GetPath().Append(os_crypt::kKeyFileName)));

  std::string plaintext;
  ASSERT_TRUE(OSCrypt::DecryptString(ciphertext, &plaintext));
  EXPECT_EQ("caf\xc3\xa9 \xf0\x9f\x94\x91", plaintext);

  // A later process with the same directory reads what this one wrote.
  Configure(dir_.GetPath(), SelectedLinuxBackend::BASIC_TEXT);
  plaintext.clear();
  ASSERT_TRUE(OSCrypt::DecryptString(ciphertext, &plaintext));
  EXPECT_EQ("caf\xc3\xa9 \xf0\x9f\x94\x91", plaintext);

  // Another user-data directory has another key.
  base::ScopedTempDir other;
  ASSERT_TRUE(other.CreateUniqueTempDir());
  Configure(other.GetPath(), SelectedLinuxBackend::BASIC_TEXT);
  EXPECT_FALSE(OSCrypt::DecryptString(ciphertext, &plaintext));
  EXPECT_FALSE(base::PathExists(other.GetPath().Append(os_crypt::kKeyFileName)));
}

TEST_F(OSCryptTest, AlteredOrRelabelledCiphertextsDoNotDecrypt) {
  std::string ciphertext;
  ASSERT_TRUE(OSCrypt::EncryptString("secret", &ciphertext));
  std::string plaintext = "untouched";
  const std::string cases[] = {
      "v11" + ciphertext.substr(3),  // the tag is part of what is sealed
      "v12" + ciphertext.substr(3),
      ciphertext.substr(0, ciphertext.size() - 1),
      ciphertext.substr(0, 3),
      "",
  };
  for (const std::string& bad : cases)
    EXPECT_FALSE(OSCrypt::DecryptString(bad, &plaintext)) << bad.size();
  std::string flipped = ciphertext;
  flipped[ciphertext.size() / 2] ^= 0x20;
  EXPECT_FALSE(OSCrypt::DecryptString(flipped, &plaintext));
  EXPECT_EQ("untouched", plaintext);
}

TEST_F(OSCryptTest, OnlyTheBasicStoreFallsBackToTheKeyFile) {
  // A KWallet store is not supported, and a key store that does not answer
  // never turns into the key file.
  for (SelectedLinuxBackend backend :
       {SelectedLinuxBackend::KWALLET5, SelectedLinuxBackend::DEFER}) {
    Configure(dir_.GetPath(), backend);
    std::string ciphertext;
    EXPECT_FALSE(OSCrypt::IsEncryptionAvailable());
    EXPECT_FALSE(OSCrypt::EncryptString("x", &ciphertext));
    EXPECT_FALSE(base::PathExists(dir_.GetPath().Append(os_crypt::kKeyFileName)));
  }
  // What the basic store wrote stays readable after a switch of store.
  Configure(dir_.GetPath(), SelectedLinuxBackend::BASIC_TEXT);
  std::string ciphertext;
  ASSERT_TRUE(OSCrypt::EncryptString("kept", &ciphertext));
  Configure(dir_.GetPath(), SelectedLinuxBackend::KWALLET5);
  std::string plaintext;
  ASSERT_TRUE(OSCrypt::DecryptString(ciphertext, &plaintext));
  EXPECT_EQ("kept", plaintext);
}

}  // namespace

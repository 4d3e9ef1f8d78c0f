/*
 * Runs the certificate database against a real NSS software database and PKCS #12 bundles read
 * from disk. The fixture opens a new slot in a temporary directory for each test and closes it
 * afterwards. This matters because NSS looks certificates up through one process-wide default
 * database, so entries of a slot left open would show up in the next test. Tests import through a
 * fixture helper, then check names, key attributes and trust by asking NSS directly.
 */
#include "net/cert/nss_cert_database.h"

#include <cert.h>
#include <certdb.h>
#include <pk11pub.h>
#include <keyhi.h>
#include <secmod.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "crypto/nss_util.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"

namespace net {
namespace {

// Made by test_data/make_pkcs12_bundles.sh: a client certificate with its
// key, an intermediate and a root authority, and a certificate that is no
// authority; password "secret".
std::string ReadBundle(const char* name) {
  // The bundles lie beside this source file, so the source tree must be present when the test
  // runs. `__FILE__` may be relative, hence the absolute path first.
  base::FilePath path = base::MakeAbsoluteFilePath(base::FilePath(__FILE__))
                            .DirName()
                            .Append("test_data")
                            .Append(name);
  std::string data;
  EXPECT_TRUE(base::ReadFileToString(path, &data)) << path.value();
  return data;
}

// Without the token's name in front.
std::string Nickname(CERTCertificate* cert) {
  // NSS puts the token name before a colon: "Test DB:Client A" gives "Client A". A nickname
  // without a colon is returned whole, a null one as "".
  std::string nickname = cert->nickname ? cert->nickname : "";
  const size_t colon = nickname.find(':');
  return colon == std::string::npos ? nickname : nickname.substr(colon + 1);
}

class NSSCertDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    crypto::ScopedPK11Slot slot =
        crypto::OpenSoftwareNSSDB(dir_.GetPath().Append("nssdb"), "Test DB");
    ASSERT_TRUE(slot);
    // The first argument takes its own reference before the call, while `std::move` is only a
    // cast, so `slot` is still set when it is read whichever argument is evaluated first.
    db_ = std::make_unique<NSSCertDatabase>(
        crypto::ScopedPK11Slot(PK11_ReferenceSlot(slot.get())),
        std::move(slot));
  }

  void TearDown() override {
    // The slot of this database is not the next test's.
    crypto::ScopedPK11Slot slot = db_->GetPrivateSlot();
    // The local reference keeps the slot alive while the database drops its own two, so there is
    // still a slot to close.
    db_.reset();
    SECMOD_CloseUserDB(slot.get());
  }

  int Import(const char* bundle,
             const std::u16string& password,
             bool extractable,
             ScopedCERTCertificateList* certs) {
    crypto::ScopedPK11Slot slot = db_->GetPrivateSlot();
    return db_->ImportFromPKCS12(slot.get(), ReadBundle(bundle), password,
                                 extractable, certs);
  }

  // CKA_EXTRACTABLE of the private key of `cert`.
  std::optional<bool> KeyExtractable(CERTCertificate* cert) {
    crypto::ScopedPK11Slot slot = db_->GetPrivateSlot();
    SECKEYPrivateKey* key = PK11_FindKeyByDERCert(slot.get(), cert, nullptr);
    if (!key)
      return std::nullopt;
    // NSS allocates the bytes of `value`; the item itself is on the stack, so PR_FALSE below frees
    // the bytes alone. A missing key or unreadable attribute gives nullopt, which equals neither
    // true nor false, so neither expectation can pass by accident.
    SECItem value = {siBuffer, nullptr, 0};
    std::optional<bool> extractable;
    if (PK11_ReadRawAttribute(PK11_TypePrivKey, key, CKA_EXTRACTABLE,
                              &value) == SECSuccess &&
        value.len >= 1) {
      extractable = value.data[0] != 0;
    }
    SECITEM_FreeItem(&value, PR_FALSE);
    SECKEY_DestroyPrivateKey(key);
    return extractable;
  }

  // Declared before `db_` and therefore destroyed after it.
  base::ScopedTempDir dir_;
  std::unique_ptr<NSSCertDatabase> db_;
};

TEST_F(NSSCertDatabaseTest, ImportsTheBundleWithItsAuthorities) {
  ScopedCERTCertificateList certs;
  ASSERT_EQ(OK, Import("bundle_a.p12", u"secret", false, &certs));
  // The client's certificate first, then the others, each named.
  ASSERT_EQ(4u, certs.size());
  EXPECT_EQ("Client A", Nickname(certs[0].get()));
  std::vector<std::string> others;
  for (size_t i = 1; i < certs.size(); ++i)
    others.push_back(Nickname(certs[i].get()));
  // Only the client certificate's place is checked; sorting keeps the test independent of the
  // order of the rest.
  std::sort(others.begin(), others.end());
  EXPECT_EQ((std::vector<std::string>{"Kestrune Test Intermediate",
                                      "Kestrune Test Other Leaf",
                                      "Kestrune Test Root"}),
            others);
  // In the database: the key cannot be exported unless asked for.
  EXPECT_EQ(false, KeyExtractable(certs[0].get()));
  // `isperm` shows that the import stored these certificates rather than keeping them in memory.
  // The leaf is the one entry for which both sides of the comparison below are false.
  for (size_t i = 1; i < certs.size(); ++i) {
    EXPECT_TRUE(certs[i]->isperm) << Nickname(certs[i].get());
    EXPECT_EQ(Nickname(certs[i].get()) != "Kestrune Test Other Leaf",
              NSSCertDatabase::IsCACertificate(certs[i].get()));
  }
  EXPECT_FALSE(NSSCertDatabase::IsCACertificate(certs[0].get()));

  // A second bundle with the same authorities; its key may be exported.
  ScopedCERTCertificateList more;
  ASSERT_EQ(OK, Import("bundle_b.p12", u"secret", true, &more));
  ASSERT_EQ(4u, more.size());
  EXPECT_EQ("Client B", Nickname(more[0].get()));
  EXPECT_EQ(true, KeyExtractable(more[0].get()));
}

TEST_F(NSSCertDatabaseTest, ImportErrors) {
  ScopedCERTCertificateList certs;
  EXPECT_EQ(ERR_PKCS12_IMPORT_BAD_PASSWORD,
            Import("bundle_a.p12", u"wrong", false, &certs));
  EXPECT_TRUE(certs.empty());
  // An empty password is tried twice, as two zero bytes and then as no bytes; the error must
  // survive the second attempt.
  EXPECT_EQ(ERR_PKCS12_IMPORT_BAD_PASSWORD,
            Import("bundle_a.p12", u"", false, &certs));
  crypto::ScopedPK11Slot slot = db_->GetPrivateSlot();
  const int garbage =
      db_->ImportFromPKCS12(slot.get(), "not a bundle at all", u"secret",
                            false, &certs);
  // Which NSS error the decoder reports for such input is left open: a decoding error maps to
  // INVALID_FILE, one outside the table to FAILED.
  EXPECT_TRUE(garbage == ERR_PKCS12_IMPORT_INVALID_FILE ||
              garbage == ERR_PKCS12_IMPORT_FAILED)
      << garbage;
  EXPECT_TRUE(certs.empty());
  // Nothing of it reached the database.
  CERTCertificate* found =
      CERT_FindCertByNickname(CERT_GetDefaultCertDB(), "Client A");
  EXPECT_EQ(nullptr, found);
  if (found)
    CERT_DestroyCertificate(found);
}

TEST_F(NSSCertDatabaseTest, TrustsAnAuthorityForSsl) {
  ScopedCERTCertificateList certs;
  ASSERT_EQ(OK, Import("bundle_a.p12", u"secret", false, &certs));
  CERTCertificate* root = nullptr;
  for (const ScopedCERTCertificate& cert : certs) {
    if (Nickname(cert.get()) == "Kestrune Test Root")
      root = cert.get();
  }
  // `root` is borrowed from `certs`, which must stay alive until the end of the test.
  ASSERT_TRUE(root);
  // Imported, not trusted.
  CERTCertTrust trust = {};
  // The call fails when the certificate has no trust record, which also means it is not trusted.
  if (CERT_GetCertTrust(root, &trust) == SECSuccess) {
    EXPECT_FALSE(trust.sslFlags & CERTDB_TRUSTED_CA);
  }
  ASSERT_TRUE(db_->SetCertTrust(root, CA_CERT, NSSCertDatabase::TRUSTED_SSL));
  ASSERT_EQ(SECSuccess, CERT_GetCertTrust(root, &trust));
  EXPECT_TRUE(trust.sslFlags & CERTDB_TRUSTED_CA);
  EXPECT_FALSE(trust.emailFlags & CERTDB_TRUSTED_CA);
  // SetCertTrust turns down this type before it reaches NSS.
  EXPECT_FALSE(db_->SetCertTrust(root, OTHER_CERT, NSSCertDatabase::TRUSTED_SSL));
}

}  // namespace
}  // namespace net

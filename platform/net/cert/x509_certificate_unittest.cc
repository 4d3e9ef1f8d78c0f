#include "net/cert/x509_certificate.h"

#include <string>

#include "base/base64.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "gtest/gtest.h"

namespace net {
namespace {

// Three certificates, each issued by the next: a leaf with every name
// attribute, an intermediate without a common name, a self-signed root.
std::string ReadChain() {
  // The compiler may name this file relative to the build directory, where
  // the tests run; file reads refuse paths that go up.
  base::FilePath path = base::MakeAbsoluteFilePath(base::FilePath(__FILE__))
                            .DirName()
                            .Append("test_data/kestrune_chain.pem");
  std::string pem;
  EXPECT_TRUE(base::ReadFileToString(path, &pem)) << path.value();
  return pem;
}

double Seconds(base::Time time) {
  return time.InSecondsFSinceUnixEpoch();
}

TEST(X509CertificateTest, FieldsFromPEM) {
  std::vector<scoped_refptr<X509Certificate>> chain =
      X509Certificate::CreateCertificateListFromPEM(ReadChain());
  ASSERT_EQ(3u, chain.size());

  const X509Certificate& leaf = *chain[0];
  EXPECT_EQ("app.kestrune.test", leaf.subject().common_name);
  EXPECT_EQ((std::vector<std::string>{"Kestrune Apps", "Other Apps"}),
            leaf.subject().organization_names);
  EXPECT_EQ((std::vector<std::string>{"Desktop", "Web"}),
            leaf.subject().organization_unit_names);
  EXPECT_EQ("Dunedin", leaf.subject().locality_name);
  EXPECT_EQ("Otago", leaf.subject().state_or_province_name);
  EXPECT_EQ("NZ", leaf.subject().country_name);
  EXPECT_EQ("app.kestrune.test", leaf.subject().GetDisplayName());
  // The intermediate has no common name: its first organization shows.
  EXPECT_EQ("", leaf.issuer().common_name);
  EXPECT_EQ("Kestrune Intermediates", leaf.issuer().GetDisplayName());
  // 0xC0FFEE has its high bit set, so DER keeps a leading zero byte.
  EXPECT_EQ(std::string("\x00\xC0\xFF\xEE", 4), leaf.serial_number());
  // 2024-03-01T12:30:00Z and 2026-03-01T12:30:00Z.
  EXPECT_EQ(1709296200.0, Seconds(leaf.valid_start()));
  EXPECT_EQ(1772368200.0, Seconds(leaf.valid_expiry()));

  const X509Certificate& root = *chain[2];
  EXPECT_EQ("Kestrune Test Root CA", root.subject().GetDisplayName());
  EXPECT_EQ("Kestrune Test Root CA", root.issuer().GetDisplayName());
  EXPECT_EQ(std::string("\x01", 1), root.serial_number());
  EXPECT_EQ(1704067200.0, Seconds(root.valid_start()));
}

TEST(X509CertificateTest, PEMAndFingerprintRoundTrip) {
  std::string pem = ReadChain();
  std::vector<scoped_refptr<X509Certificate>> chain =
      X509Certificate::CreateCertificateListFromPEM(pem);
  ASSERT_EQ(3u, chain.size());
  // openssl x509 -fingerprint -sha256 of each, in Base64.
  const char* fingerprints[] = {
      "TwRW+798ikr/gCQlSJ8h7tb5HFpBfrrSNmR1BDFp4Gk=",
      "IrCHy1DvmsBk61YduEGs9MNumzgAPUMRLlwHGKRidXk=",
      "YbA4rDCW+YhQRoKEK4Ow/9dFCut7QqCvV43W6LCDKm8=",
  };
  for (size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE(i);
    SHA256HashValue digest =
        X509Certificate::CalculateFingerprint256(chain[i]->der());
    EXPECT_EQ(fingerprints[i], base::Base64Encode(std::string_view(
                                   reinterpret_cast<const char*>(digest.data()),
                                   digest.size())));
    // The encoder writes the same text as openssl: 64-column lines.
    std::string encoded = chain[i]->GetPEMEncoded();
    EXPECT_NE(std::string::npos, pem.find(encoded));
    EXPECT_TRUE(encoded.starts_with("-----BEGIN CERTIFICATE-----\n"));
    EXPECT_TRUE(encoded.ends_with("\n-----END CERTIFICATE-----\n"));
    auto again = X509Certificate::CreateCertificateListFromPEM(encoded);
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(chain[i]->der(), again[0]->der());
  }
}

TEST(X509CertificateTest, BadInput) {
  EXPECT_FALSE(X509Certificate::CreateFromBytes(""));
  EXPECT_FALSE(X509Certificate::CreateFromBytes("not DER at all"));
  std::string der =
      X509Certificate::CreateCertificateListFromPEM(ReadChain()).front()->der();
  EXPECT_FALSE(X509Certificate::CreateFromBytes(der.substr(0, der.size() / 2)));
  // A damaged block is skipped; the good one after it still loads.
  std::string text =
      "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" +
      X509Certificate::GetPEMEncodedFromDER(der) +
      "-----BEGIN CERTIFICATE-----\nno end";
  auto certs = X509Certificate::CreateCertificateListFromPEM(text);
  ASSERT_EQ(1u, certs.size());
  EXPECT_EQ(der, certs[0]->der());
  // Intermediates are kept as given, not parsed.
  auto with =
      X509Certificate::CreateFromBytesWithIntermediates(der, {"junk", der});
  ASSERT_TRUE(with);
  EXPECT_EQ(2u, with->intermediate_buffers().size());
}

}  // namespace
}  // namespace net

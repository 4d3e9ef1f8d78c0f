#ifndef NET_CERT_X509_CERTIFICATE_H_
#define NET_CERT_X509_CERTIFICATE_H_

#include <stdint.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/time/time.h"
#include "net/cert/x509_cert_types.h"

namespace net {

using SHA256HashValue = std::array<uint8_t, 32>;

// An X.509 certificate, parsed with NSS, with the certificates that came
// with it (intermediates, in the order given, kept as DER and not parsed
// until asked for). Immutable once made.
class X509Certificate : public base::RefCountedThreadSafe<X509Certificate> {
 public:
  // Null when `der` is not a certificate NSS can decode. The intermediates
  // are taken as they are.
  static scoped_refptr<X509Certificate> CreateFromBytes(std::string_view der);
  static scoped_refptr<X509Certificate> CreateFromBytesWithIntermediates(
      std::string_view der,
      std::vector<std::string> intermediates);
  // Every "CERTIFICATE" block of PEM text that decodes, in order; blocks
  // that do not are skipped.
  static std::vector<scoped_refptr<X509Certificate>>
  CreateCertificateListFromPEM(std::string_view pem);

  // The DER bytes as a PEM block (RFC 7468: type "CERTIFICATE", Base64 in
  // lines of 64 characters, each line ending in "\n").
  static std::string GetPEMEncodedFromDER(std::string_view der);
  static SHA256HashValue CalculateFingerprint256(std::string_view der);

  X509Certificate(const X509Certificate&) = delete;
  X509Certificate& operator=(const X509Certificate&) = delete;

  const std::string& der() const { return der_; }
  const std::vector<std::string>& intermediate_buffers() const {
    return intermediates_;
  }
  const CertPrincipal& subject() const { return subject_; }
  const CertPrincipal& issuer() const { return issuer_; }
  // The content bytes of the DER INTEGER (a leading 0 byte stays when the
  // first byte has its high bit set).
  const std::string& serial_number() const { return serial_number_; }
  base::Time valid_start() const { return valid_start_; }
  base::Time valid_expiry() const { return valid_expiry_; }

  std::string GetPEMEncoded() const { return GetPEMEncodedFromDER(der_); }

 private:
  friend class base::RefCountedThreadSafe<X509Certificate>;
  X509Certificate();
  ~X509Certificate();

  // False when NSS cannot decode `der`.
  bool Parse(std::string_view der);

  std::string der_;
  std::vector<std::string> intermediates_;
  CertPrincipal subject_;
  CertPrincipal issuer_;
  std::string serial_number_;
  base::Time valid_start_;
  base::Time valid_expiry_;
};

}  // namespace net

#endif  // NET_CERT_X509_CERTIFICATE_H_

/*
 * Turns DER bytes or PEM text into certificate objects, and DER back into PEM. Each way of
 * creating one ends in Parse, which lets NSS decode a temporary certificate, copies the wanted
 * fields out and releases it, so the finished object holds no NSS handle. Intermediates are
 * attached only once the main certificate has parsed.
 */
#include "net/cert/x509_certificate.h"

#include <cert.h>
#include <nss.h>
#include <secitem.h>

#include <mutex>

#include "base/base64.h"
#include "crypto/nss_util.h"
#include "crypto/sha2.h"

namespace net {

namespace {

constexpr std::string_view kPEMBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kPEMEnd = "-----END CERTIFICATE-----";

// Decoding needs NSS's object-identifier tables; a process that has set up
// NSS already is left as it is.
using crypto::EnsureNSSInit;

// Both arrays end with a null pointer, and one RDN may hold several attributes. With CN=a, CN=b,
// O=x, O=y the common name is "a" and the organizations are "x" and "y".
void ParsePrincipal(const CERTName& name, CertPrincipal* out) {
  if (!name.rdns)
    return;
  for (CERTRDN** rdn = name.rdns; *rdn; ++rdn) {
    if (!(*rdn)->avas)
      continue;
    for (CERTAVA** ava = (*rdn)->avas; *ava; ++ava) {
      SECOidTag tag = CERT_GetAVATag(*ava);
      std::string* single = nullptr;
      std::vector<std::string>* list = nullptr;
      switch (tag) {
        case SEC_OID_AVA_COMMON_NAME:
          single = &out->common_name;
          break;
        case SEC_OID_AVA_LOCALITY:
          single = &out->locality_name;
          break;
        case SEC_OID_AVA_STATE_OR_PROVINCE:
          single = &out->state_or_province_name;
          break;
        case SEC_OID_AVA_COUNTRY_NAME:
          single = &out->country_name;
          break;
        case SEC_OID_AVA_ORGANIZATION_NAME:
          list = &out->organization_names;
          break;
        case SEC_OID_AVA_ORGANIZATIONAL_UNIT_NAME:
          list = &out->organization_unit_names;
          break;
        default:
          // Goes on to the next attribute, not just out of the switch, so below exactly one of
          // `single` and `list` is set.
          continue;
      }
      // The decoded value is a new item owned here, so PR_TRUE below frees the item as well as its
      // bytes. A value that cannot be decoded is left out.
      SECItem* decoded = CERT_DecodeAVAValue(&(*ava)->value);
      if (!decoded)
        continue;
      std::string value(reinterpret_cast<const char*>(decoded->data),
                        decoded->len);
      SECITEM_FreeItem(decoded, PR_TRUE);
      if (list)
        list->push_back(std::move(value));
      else if (single->empty())
        *single = std::move(value);
    }
  }
}

}  // namespace

X509Certificate::X509Certificate() = default;
X509Certificate::~X509Certificate() = default;

// static
scoped_refptr<X509Certificate> X509Certificate::CreateFromBytes(
    std::string_view der) {
  return CreateFromBytesWithIntermediates(der, {});
}

// static
scoped_refptr<X509Certificate>
X509Certificate::CreateFromBytesWithIntermediates(
    std::string_view der,
    std::vector<std::string> intermediates) {
  scoped_refptr<X509Certificate> cert(new X509Certificate());
  if (!cert->Parse(der))
    return nullptr;
  cert->intermediates_ = std::move(intermediates);
  return cert;
}

// static
std::vector<scoped_refptr<X509Certificate>>
X509Certificate::CreateCertificateListFromPEM(std::string_view pem) {
  std::vector<scoped_refptr<X509Certificate>> certs;
  size_t pos = 0;
  while (true) {
    size_t begin = pem.find(kPEMBegin, pos);
    if (begin == std::string_view::npos)
      break;
    begin += kPEMBegin.size();
    size_t end = pem.find(kPEMEnd, begin);
    if (end == std::string_view::npos)
      break;
    // Moved past the block before decoding, so that `continue` on a bad block cannot find the same
    // one again. A BEGIN line without an END line stops the scan, keeping what was found so far.
    pos = end + kPEMEnd.size();
    std::string der;
    if (!base::Base64Decode(pem.substr(begin, end - begin), &der,
                            base::Base64DecodePolicy::kForgiving)) {
      continue;
    }
    if (scoped_refptr<X509Certificate> cert = CreateFromBytes(der))
      certs.push_back(std::move(cert));
  }
  return certs;
}

// static
std::string X509Certificate::GetPEMEncodedFromDER(std::string_view der) {
  std::string base64 = base::Base64Encode(der);
  std::string pem(kPEMBegin);
  pem.push_back('\n');
  // 100 Base64 characters make lines of 64 and 36, as `append` stops at the end of the string.
  for (size_t i = 0; i < base64.size(); i += 64) {
    pem.append(base64, i, 64);
    pem.push_back('\n');
  }
  pem.append(kPEMEnd);
  pem.push_back('\n');
  return pem;
}

// static
SHA256HashValue X509Certificate::CalculateFingerprint256(std::string_view der) {
  return crypto::SHA256Hash(base::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(der.data()), der.size()));
}

bool X509Certificate::Parse(std::string_view der) {
  // SECItem holds its length in 32 bits; a longer input would be cut by the cast below.
  if (der.empty() || der.size() > UINT32_MAX)
    return false;
  EnsureNSSInit();
  // SECItem wants a pointer to non-const bytes, which the view cannot give; the copy later becomes
  // `der_`.
  std::string copy(der);
  SECItem item = {siDERCertBuffer,
                  reinterpret_cast<unsigned char*>(copy.data()),
                  static_cast<unsigned int>(copy.size())};
  // A temporary certificate: decoded, never stored in a database.
  CERTCertificate* cert = CERT_NewTempCertificate(
      CERT_GetDefaultCertDB(), &item, nullptr, PR_FALSE, PR_TRUE);
  if (!cert)
    return false;
  // NSS was told to copy the DER (the last PR_TRUE), so the certificate does not point into `copy`
  // and moving it away is harmless. Members are filled only from here on, after decoding has
  // succeeded.
  der_ = std::move(copy);
  ParsePrincipal(cert->subject, &subject_);
  ParsePrincipal(cert->issuer, &issuer_);
  // The serial number is binary and may contain zero bytes, so it is copied by length.
  serial_number_.assign(reinterpret_cast<const char*>(cert->serialNumber.data),
                        cert->serialNumber.len);
  PRTime not_before = 0, not_after = 0;
  // Dates that cannot be read do not fail the parse; both times then keep their default values.
  if (CERT_GetCertTimes(cert, &not_before, &not_after) == SECSuccess) {
    // Both count microseconds from the Unix epoch.
    valid_start_ = base::Time::FromInternalValue(not_before);
    valid_expiry_ = base::Time::FromInternalValue(not_after);
  }
  CERT_DestroyCertificate(cert);
  return true;
}

}  // namespace net

#include "net/cert/nss_cert_database.h"

#include <cert.h>
#include <certdb.h>
#include <p12.h>
#include <pk11pub.h>
#include <secerr.h>
#include <secitem.h>

#include <string>
#include <utility>

#include "base/logging.h"
#include "net/base/net_errors.h"

namespace net {

namespace {

constexpr char kDefaultNickname[] = "Imported Certificate";
// How many "<name> #n" variants are tried before giving up.
constexpr int kMaxNicknameVariants = 1000;

int ImportErrorFromNSS(int nss_error) {
  switch (nss_error) {
    case SEC_ERROR_BAD_PASSWORD:
      return ERR_PKCS12_IMPORT_BAD_PASSWORD;
    case SEC_ERROR_PKCS12_INVALID_MAC:
      return ERR_PKCS12_IMPORT_INVALID_MAC;
    case SEC_ERROR_BAD_DER:
    case SEC_ERROR_PKCS12_CORRUPT_PFX_STRUCTURE:
    case SEC_ERROR_PKCS12_DECODING_PFX:
      return ERR_PKCS12_IMPORT_INVALID_FILE;
    case SEC_ERROR_PKCS12_UNSUPPORTED_MAC_ALGORITHM:
    case SEC_ERROR_PKCS12_UNSUPPORTED_TRANSPORT_MODE:
    case SEC_ERROR_PKCS12_UNSUPPORTED_PBE_ALGORITHM:
    case SEC_ERROR_PKCS12_UNSUPPORTED_VERSION:
      return ERR_PKCS12_IMPORT_UNSUPPORTED;
  }
  return ERR_PKCS12_IMPORT_FAILED;
}

// The password as PKCS #12 wants it: UCS-2 big-endian with a terminating
// zero character.
std::string ToPKCS12Password(const std::u16string& password) {
  std::string bytes;
  bytes.reserve((password.size() + 1) * 2);
  for (char16_t c : password) {
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xff));
  }
  bytes.append(2, '\0');
  return bytes;
}

// `base`, or "<base> #2", "<base> #3", ... : the first that no certificate
// has yet, as NSS takes nicknames.
SECItem* FreeNickname(const std::string& base) {
  std::string nickname = base;
  for (int i = 2; i <= kMaxNicknameVariants; ++i) {
    CERTCertificate* taken =
        CERT_FindCertByNickname(CERT_GetDefaultCertDB(), nickname.c_str());
    if (!taken)
      break;
    CERT_DestroyCertificate(taken);
    nickname = base + " #" + std::to_string(i);
  }
  SECItem* item = SECITEM_AllocItem(nullptr, nullptr,
                                    static_cast<unsigned>(nickname.size() + 1));
  if (!item)
    return nullptr;
  item->type = siAsciiString;
  memcpy(item->data, nickname.c_str(), nickname.size() + 1);
  // NSS counts the terminating zero out.
  item->len = static_cast<unsigned>(nickname.size());
  return item;
}

std::string NicknameText(const SECItem* nickname) {
  if (!nickname || !nickname->data || nickname->len == 0)
    return std::string();
  // Up to a terminating zero, if any.
  return std::string(reinterpret_cast<const char*>(nickname->data),
                     nickname->len)
      .c_str();
}

// A name taken already, or none: a free variant of it.
SECItem* PR_CALLBACK NicknameCollision(SECItem* old_nickname,
                                       PRBool* cancel,
                                       void* wincx) {
  *cancel = PR_FALSE;
  std::string base = NicknameText(old_nickname);
  return FreeNickname(base.empty() ? kDefaultNickname : base);
}

// Certificates that come without a friendly name (the authorities of a
// bundle, typically) are named after their subject's common name, so that
// they can be told apart in the database.
SECStatus PR_CALLBACK NameUnnamedCertificate(const CERTCertificate* cert,
                                             const SECItem* default_nickname,
                                             SECItem** new_nickname,
                                             void* arg) {
  *new_nickname = nullptr;
  if (!NicknameText(default_nickname).empty())
    return SECSuccess;
  char* common_name = CERT_GetCommonName(&cert->subject);
  const std::string base = common_name ? common_name : kDefaultNickname;
  PORT_Free(common_name);
  *new_nickname = FreeNickname(base.empty() ? kDefaultNickname : base);
  return *new_nickname ? SECSuccess : SECFailure;
}

struct DecoderDeleter {
  void operator()(SEC_PKCS12DecoderContext* decoder) const {
    SEC_PKCS12DecoderFinish(decoder);
  }
};

// One attempt with one form of the password.
int ImportWithPassword(PK11SlotInfo* slot,
                       const std::string& data,
                       SECItem* password,
                       bool is_extractable,
                       ScopedCERTCertificateList* imported_certs) {
  std::unique_ptr<SEC_PKCS12DecoderContext, DecoderDeleter> decoder(
      SEC_PKCS12DecoderStart(password, slot, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr));
  if (!decoder)
    return ImportErrorFromNSS(PORT_GetError());
  // The bundle's authorities go into the database with the user's own
  // certificate (NSS would keep them in memory only); their trust is
  // decided separately.
  SEC_PKCS12DecoderSetTargetTokenCAs(decoder.get(),
                                     SECPKCS12TargetTokenAllCAs);
  std::string bytes = data;
  if (SEC_PKCS12DecoderUpdate(decoder.get(),
                              reinterpret_cast<unsigned char*>(bytes.data()),
                              bytes.size()) != SECSuccess ||
      SEC_PKCS12DecoderVerify(decoder.get()) != SECSuccess ||
      SEC_PKCS12DecoderRenameCertNicknames(decoder.get(),
                                           NameUnnamedCertificate,
                                           nullptr) != SECSuccess ||
      SEC_PKCS12DecoderValidateBags(decoder.get(), NicknameCollision) !=
          SECSuccess ||
      SEC_PKCS12DecoderImportBags(decoder.get()) != SECSuccess) {
    return ImportErrorFromNSS(PORT_GetError());
  }

  CERTCertList* certs = SEC_PKCS12DecoderGetCerts(decoder.get());
  if (!certs)
    return OK;
  for (CERTCertListNode* node = CERT_LIST_HEAD(certs);
       !CERT_LIST_END(node, certs); node = CERT_LIST_NEXT(node)) {
    // The certificate as the database now holds it.
    CERTCertificate* cert = CERT_FindCertByDERCert(CERT_GetDefaultCertDB(),
                                                   &node->cert->derCert);
    if (!cert)
      cert = CERT_DupCertificate(node->cert);
    if (!is_extractable) {
      // Keys come in as the bundle had them; this one may not leave the
      // database again.
      SECKEYPrivateKey* key = PK11_FindKeyByDERCert(slot, cert, nullptr);
      if (key) {
        // A PKCS #11 boolean is one byte.
        CK_BBOOL extractable = CK_FALSE;
        SECItem attribute = {siBuffer, &extractable, sizeof(extractable)};
        if (PK11_WriteRawAttribute(PK11_TypePrivKey, key, CKA_EXTRACTABLE,
                                   &attribute) != SECSuccess) {
          LOG(WARNING) << "Could not mark an imported key as not exportable";
        }
        SECKEY_DestroyPrivateKey(key);
      }
    }
    imported_certs->emplace_back(cert);
  }
  CERT_DestroyCertList(certs);
  return OK;
}

}  // namespace

void CERTCertificateDeleter::operator()(CERTCertificate* cert) const {
  if (cert)
    CERT_DestroyCertificate(cert);
}

NSSCertDatabase::NSSCertDatabase(crypto::ScopedPK11Slot public_slot,
                                 crypto::ScopedPK11Slot private_slot)
    : public_slot_(std::move(public_slot)),
      private_slot_(std::move(private_slot)) {}

NSSCertDatabase::~NSSCertDatabase() = default;

crypto::ScopedPK11Slot NSSCertDatabase::GetPublicSlot() const {
  return crypto::ScopedPK11Slot(
      public_slot_ ? PK11_ReferenceSlot(public_slot_.get()) : nullptr);
}

crypto::ScopedPK11Slot NSSCertDatabase::GetPrivateSlot() const {
  return crypto::ScopedPK11Slot(
      private_slot_ ? PK11_ReferenceSlot(private_slot_.get()) : nullptr);
}

int NSSCertDatabase::ImportFromPKCS12(
    PK11SlotInfo* slot,
    const std::string& data,
    const std::u16string& password,
    bool is_extractable,
    ScopedCERTCertificateList* imported_certs) {
  crypto::EnsurePKCS12Init();
  imported_certs->clear();
  if (!slot)
    return ERR_PKCS12_IMPORT_FAILED;
  std::string pkcs12_password = ToPKCS12Password(password);
  SECItem password_item = {
      siBuffer, reinterpret_cast<unsigned char*>(pkcs12_password.data()),
      static_cast<unsigned>(pkcs12_password.size())};
  int result = ImportWithPassword(slot, data, &password_item, is_extractable,
                                  imported_certs);
  // Tools disagree on how to write an empty password: also without its
  // terminating zero.
  if (result == ERR_PKCS12_IMPORT_BAD_PASSWORD && password.empty()) {
    SECItem empty = {siBuffer, nullptr, 0};
    imported_certs->clear();
    result = ImportWithPassword(slot, data, &empty, is_extractable,
                                imported_certs);
  }
  if (result == OK) {
    for (Observer& observer : observers_)
      observer.OnClientCertStoreChanged();
  }
  return result;
}

bool NSSCertDatabase::SetCertTrust(CERTCertificate* cert,
                                   CertType type,
                                   TrustBits trust_bits) {
  CERTCertTrust trust = {};
  if (type == CA_CERT) {
    // Valid as an authority for everything, trusted for what is asked.
    trust.sslFlags = CERTDB_VALID_CA;
    trust.emailFlags = CERTDB_VALID_CA;
    trust.objectSigningFlags = CERTDB_VALID_CA;
    if (trust_bits & TRUSTED_SSL)
      trust.sslFlags |= CERTDB_TRUSTED_CA | CERTDB_TRUSTED_CLIENT_CA;
    if (trust_bits & TRUSTED_EMAIL)
      trust.emailFlags |= CERTDB_TRUSTED_CA;
    if (trust_bits & TRUSTED_OBJ_SIGN)
      trust.objectSigningFlags |= CERTDB_TRUSTED_CA;
  } else if (type == SERVER_CERT) {
    if (trust_bits & TRUSTED_SSL)
      trust.sslFlags = CERTDB_TRUSTED | CERTDB_TERMINAL_RECORD;
  } else {
    return false;
  }
  if (CERT_ChangeCertTrust(CERT_GetDefaultCertDB(), cert, &trust) !=
      SECSuccess) {
    LOG(ERROR) << "Cannot change the trust of a certificate: error "
               << PORT_GetError();
    return false;
  }
  for (Observer& observer : observers_)
    observer.OnTrustStoreChanged();
  return true;
}

// static
bool NSSCertDatabase::IsCACertificate(CERTCertificate* cert) {
  return CERT_IsCACert(cert, nullptr) == PR_TRUE;
}

void NSSCertDatabase::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void NSSCertDatabase::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

}  // namespace net

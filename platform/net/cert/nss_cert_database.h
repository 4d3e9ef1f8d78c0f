#ifndef NET_CERT_NSS_CERT_DATABASE_H_
#define NET_CERT_NSS_CERT_DATABASE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "crypto/nss_util.h"

typedef struct CERTCertificateStr CERTCertificate;

namespace net {

struct CERTCertificateDeleter {
  void operator()(CERTCertificate* cert) const;
};
using ScopedCERTCertificate =
    std::unique_ptr<CERTCertificate, CERTCertificateDeleter>;
using ScopedCERTCertificateList = std::vector<ScopedCERTCertificate>;

// What a certificate is trusted as.
enum CertType {
  OTHER_CERT = 0,
  CA_CERT = 1,
  USER_CERT = 2,
  SERVER_CERT = 3,
};

// The user's certificate database in NSS: PKCS #12 import into a slot and
// trust settings. Made on the IO thread, used on the UI thread.
class NSSCertDatabase {
 public:
  // What a certificate is trusted for.
  enum TrustBits {
    TRUST_DEFAULT = 0,
    TRUSTED_SSL = 1 << 0,
    TRUSTED_EMAIL = 1 << 1,
    TRUSTED_OBJ_SIGN = 1 << 2,
  };

  class Observer : public base::CheckedObserver {
   public:
    virtual void OnClientCertStoreChanged() {}
    virtual void OnTrustStoreChanged() {}
  };

  NSSCertDatabase(crypto::ScopedPK11Slot public_slot,
                  crypto::ScopedPK11Slot private_slot);
  NSSCertDatabase(const NSSCertDatabase&) = delete;
  NSSCertDatabase& operator=(const NSSCertDatabase&) = delete;
  ~NSSCertDatabase();

  // New references to the slots.
  crypto::ScopedPK11Slot GetPublicSlot() const;
  crypto::ScopedPK11Slot GetPrivateSlot() const;

  // Imports the PKCS #12 bundle `data` with `password` into `slot`, the
  // private key marked as extractable (exportable later) only when
  // `is_extractable`. `imported_certs` receives the bundle's certificates in
  // the order the decoder gives them. 0, or a net error
  // (ERR_PKCS12_IMPORT_BAD_PASSWORD, _INVALID_MAC, _INVALID_FILE,
  // _UNSUPPORTED, _FAILED).
  int ImportFromPKCS12(PK11SlotInfo* slot,
                       const std::string& data,
                       const std::u16string& password,
                       bool is_extractable,
                       ScopedCERTCertificateList* imported_certs);

  // Sets what `cert` (in the database) is trusted as and for.
  bool SetCertTrust(CERTCertificate* cert, CertType type, TrustBits trust_bits);

  // Whether `cert` is a certificate authority's (its basic constraints
  // say so).
  static bool IsCACertificate(CERTCertificate* cert);

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

 private:
  crypto::ScopedPK11Slot public_slot_;
  crypto::ScopedPK11Slot private_slot_;
  base::ObserverList<Observer> observers_;
};

}  // namespace net

#endif  // NET_CERT_NSS_CERT_DATABASE_H_

#ifndef SHELL_BROWSER_CERTIFICATE_MANAGER_MODEL_H_
#define SHELL_BROWSER_CERTIFICATE_MANAGER_MODEL_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "net/cert/nss_cert_database.h"

namespace kestrune {

// The app module's access to the user's NSS certificate database: PKCS #12
// import and trust settings. The database is opened once per process, on
// the IO thread; models are used on the UI thread.
class CertificateManagerModel {
 public:
  using CreationCallback =
      base::OnceCallback<void(std::unique_ptr<CertificateManagerModel>)>;

  // UI thread. `callback` later gets the new model on the UI thread (null
  // when the database could not be opened).
  static void Create(CreationCallback callback);

  explicit CertificateManagerModel(net::NSSCertDatabase* cert_db);
  CertificateManagerModel(const CertificateManagerModel&) = delete;
  CertificateManagerModel& operator=(const CertificateManagerModel&) = delete;
  ~CertificateManagerModel();

  net::NSSCertDatabase* cert_db() { return cert_db_; }

  int ImportPkcs12Bundle(PK11SlotInfo* slot,
                         const std::string& data,
                         const std::u16string& password,
                         bool is_extractable,
                         net::ScopedCERTCertificateList* imported_certs);
  bool SetCertificateTrust(CERTCertificate* cert,
                           net::CertType type,
                           net::NSSCertDatabase::TrustBits trust_bits);

 private:
  static void DidGetCertDBOnIOThread(CreationCallback callback,
                                     net::NSSCertDatabase* cert_db);

  // The process's database; not owned.
  net::NSSCertDatabase* const cert_db_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_CERTIFICATE_MANAGER_MODEL_H_

/*
 * Hands out models that wrap a single process-wide NSS certificate database. Create() starts on
 * the UI thread, hops to the IO thread to open the database or reuse it, and comes back to the UI
 * thread to build the model and run the callback. The callback gets null when no persistent key
 * slot is available or the first hop cannot be posted. Imports and trust changes pass straight
 * through to the shared database.
 */
#include "shell/browser/certificate_manager_model.h"

#include <pk11pub.h>

#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/location.h"
#include "base/logging.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "crypto/nss_util.h"

namespace kestrune {

namespace {

// Written on the IO thread only; lives until the process ends.
net::NSSCertDatabase* g_nss_cert_database = nullptr;

// Opens the database on first use. A missing key slot gives null and leaves the global unset, so a
// later call tries again.
net::NSSCertDatabase* GetNSSCertDatabaseOnIOThread() {
  DCHECK_CURRENTLY_ON(content::BrowserThread::IO);
  if (!g_nss_cert_database) {
    crypto::ScopedPK11Slot slot = crypto::GetPersistentNSSKeySlot();
    if (!slot)
      return nullptr;
    // The database takes two owning slot handles, and both refer to the same slot here. The extra
    // reference gives each handle one of its own to release.
    crypto::ScopedPK11Slot public_slot(PK11_ReferenceSlot(slot.get()));
    g_nss_cert_database =
        new net::NSSCertDatabase(std::move(public_slot), std::move(slot));
  }
  return g_nss_cert_database;
}

}  // namespace

// static
void CertificateManagerModel::Create(CreationCallback callback) {
  DCHECK_CURRENTLY_ON(content::BrowserThread::UI);
  // A failed post destroys the task together with the callback bound in it, so a second half is
  // kept back to report the failure. Only one half is ever run.
  auto [on_io, no_io] = base::SplitOnceCallback(std::move(callback));
  if (!content::GetIOThreadTaskRunner({})->PostTask(
          FROM_HERE, base::BindOnce(
                         [](CreationCallback callback) {
                           DidGetCertDBOnIOThread(
                               std::move(callback),
                               GetNSSCertDatabaseOnIOThread());
                         },
                         std::move(on_io)))) {
    std::move(no_io).Run(nullptr);
  }
}

// static
void CertificateManagerModel::DidGetCertDBOnIOThread(
    CreationCallback callback,
    net::NSSCertDatabase* cert_db) {
  // The raw pointer can cross threads because the database is not deleted before the process ends.
  content::GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE, base::BindOnce(
                     [](CreationCallback callback,
                        net::NSSCertDatabase* cert_db) {
                       std::move(callback).Run(
                           cert_db ? std::make_unique<CertificateManagerModel>(
                                         cert_db)
                                   : nullptr);
                     },
                     std::move(callback), cert_db));
}

CertificateManagerModel::CertificateManagerModel(
    net::NSSCertDatabase* cert_db)
    : cert_db_(cert_db) {}

CertificateManagerModel::~CertificateManagerModel() = default;

int CertificateManagerModel::ImportPkcs12Bundle(
    PK11SlotInfo* slot,
    const std::string& data,
    const std::u16string& password,
    bool is_extractable,
    net::ScopedCERTCertificateList* imported_certs) {
  return cert_db_->ImportFromPKCS12(slot, data, password, is_extractable,
                                    imported_certs);
}

bool CertificateManagerModel::SetCertificateTrust(
    CERTCertificate* cert,
    net::CertType type,
    net::NSSCertDatabase::TrustBits trust_bits) {
  return cert_db_->SetCertTrust(cert, type, trust_bits);
}

}  // namespace kestrune

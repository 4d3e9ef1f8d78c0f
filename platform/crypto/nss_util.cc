/*
 * Sets NSS up once per process and opens SQL-format key databases as slots. The functions that
 * open slots or register PKCS #12 settings call EnsureNSSInit() first, so callers need no set-up
 * order of their own. The user's database is opened on the first request, under a lock, and its
 * slot stays in a global from which callers get counted references. A failed open leaves that
 * global null, so the next request tries again.
 */
#include "crypto/nss_util.h"

#include <nss.h>
#include <p12plcy.h>
#include <pk11pub.h>
#include <secmod.h>
#include <secport.h>

#include <mutex>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/synchronization/lock.h"

namespace crypto {

namespace {

// NSS hands friendly names over as UCS-2 (big-endian, or swapped); its
// own UTF-8 conversion does the work.
PRBool Ucs2AsciiConversion(PRBool to_unicode,
                           unsigned char* in_buf,
                           unsigned int in_buf_len,
                           unsigned char* out_buf,
                           unsigned int max_out_buf_len,
                           unsigned int* out_buf_len,
                           PRBool swap_bytes) {
  // Swaps each byte pair in a copy, so 41 00 becomes 00 41 and `in_buf` stays as it was. An odd
  // length cannot be whole UCS-2 units and is refused.
  if (!to_unicode && swap_bytes) {
    if (in_buf_len % 2 != 0)
      return PR_FALSE;
    std::string swapped(reinterpret_cast<char*>(in_buf), in_buf_len);
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
      std::swap(swapped[i], swapped[i + 1]);
    return PORT_UCS2_UTF8Conversion(
        PR_FALSE, reinterpret_cast<unsigned char*>(swapped.data()), in_buf_len,
        out_buf, max_out_buf_len, out_buf_len);
  }
  return PORT_UCS2_UTF8Conversion(to_unicode, in_buf, in_buf_len, out_buf,
                                  max_out_buf_len, out_buf_len);
}

// Allocated once and not destroyed, so the lock stays usable while the process shuts down.
base::Lock& DatabaseLock() {
  static base::Lock* lock = new base::Lock();
  return *lock;
}

// Opened once, for the life of the process.
PK11SlotInfo* g_persistent_slot = nullptr;

}  // namespace

void PK11SlotDeleter::operator()(PK11SlotInfo* slot) const {
  if (slot)
    PK11_FreeSlot(slot);
}

void EnsureNSSInit() {
  static std::once_flag once;
  // Concurrent first callers wait here until set-up has finished. A failure is logged but not
  // retried, since the flag counts the call as done.
  std::call_once(once, [] {
    if (!NSS_IsInitialized() && NSS_NoDB_Init(nullptr) != SECSuccess)
      LOG(ERROR) << "NSS could not be set up: error " << PORT_GetError();
  });
}

void EnsurePKCS12Init() {
  EnsureNSSInit();
  static std::once_flag once;
  std::call_once(once, [] {
    // A PKCS #12 file names its own ciphers, so the old ones must be enabled for files that use
    // them to decode.
    for (long cipher : {PKCS12_RC4_40, PKCS12_RC4_128, PKCS12_RC2_CBC_40,
                        PKCS12_RC2_CBC_128, PKCS12_DES_56,
                        PKCS12_DES_EDE3_168, PKCS12_AES_CBC_128,
                        PKCS12_AES_CBC_192, PKCS12_AES_CBC_256}) {
      SEC_PKCS12EnableCipher(cipher, PR_TRUE);
    }
    SEC_PKCS12SetPreferredCipher(PKCS12_AES_CBC_256, PR_TRUE);
    PORT_SetUCS2_ASCIIConversionFunction(Ucs2AsciiConversion);
  });
}

base::FilePath GetUserNSSDatabasePath(const base::FilePath& home) {
  return home.Append(".pki").Append("nssdb");
}

ScopedPK11Slot GetPersistentNSSKeySlot() {
  EnsureNSSInit();
  // Held across the open, so two first callers cannot both open the database. OpenSoftwareNSSDB()
  // does not take this lock itself.
  base::AutoLock lock(DatabaseLock());
  if (!g_persistent_slot) {
    base::FilePath home;
    if (!base::PathService::Get(base::DIR_HOME, &home))
      return nullptr;
    ScopedPK11Slot slot =
        OpenSoftwareNSSDB(GetUserNSSDatabasePath(home), "NSS User database");
    if (!slot)
      return nullptr;
    g_persistent_slot = slot.release();
  }
  // The caller's reference is an extra one; releasing it leaves the global's own in place.
  return ScopedPK11Slot(PK11_ReferenceSlot(g_persistent_slot));
}

ScopedPK11Slot OpenSoftwareNSSDB(const base::FilePath& path,
                                 const std::string& description) {
  EnsureNSSInit();
  // Only the user may read the keys in it.
  if (!base::CreateDirectory(path)) {
    LOG(ERROR) << "Cannot create the NSS database directory " << path;
    return nullptr;
  }
  // The path and the description go inside single quotes of the module's
  // parameters: neither may contain one.
  if (path.value().find_first_of("'\\") != std::string::npos ||
      description.find_first_of("'\\") != std::string::npos) {
    LOG(ERROR) << "Cannot name the NSS database " << path << " to NSS";
    return nullptr;
  }
  // For example configDir='sql:/home/u/.pki/nssdb' tokenDescription='NSS User database'.
  const std::string parameters = "configDir='sql:" + path.value() +
                                 "' tokenDescription='" + description + "'";
  PK11SlotInfo* slot = SECMOD_OpenUserDB(parameters.c_str());
  if (!slot) {
    LOG(ERROR) << "Cannot open the NSS database " << path << ": error "
               << PORT_GetError();
    return nullptr;
  }
  // A new database has no password yet; an empty one lets keys in.
  if (PK11_NeedUserInit(slot))
    PK11_InitPin(slot, nullptr, nullptr);
  return ScopedPK11Slot(slot);
}

}  // namespace crypto

#ifndef CRYPTO_NSS_UTIL_H_
#define CRYPTO_NSS_UTIL_H_

#include <memory>
#include <string>

#include "base/files/file_path.h"

typedef struct PK11SlotInfoStr PK11SlotInfo;

namespace crypto {

struct PK11SlotDeleter {
  void operator()(PK11SlotInfo* slot) const;
};
// A counted reference to a slot, released when it goes.
using ScopedPK11Slot = std::unique_ptr<PK11SlotInfo, PK11SlotDeleter>;

// Sets NSS up without a database when nothing has set it up yet; any
// thread, any number of times.
void EnsureNSSInit();

// Also sets up what PKCS #12 decoding needs (its ciphers and the text
// conversion of friendly names).
void EnsurePKCS12Init();

// The user's NSS certificate database, "~/.pki/nssdb" in the SQL format
// (created 0700 when missing, with an empty password when new), opened as
// a slot of its own the first time. Null when it cannot be opened. Blocks;
// not on the UI thread.
ScopedPK11Slot GetPersistentNSSKeySlot();
// Where that database lives, for `home`.
base::FilePath GetUserNSSDatabasePath(const base::FilePath& home);

// Opens the SQL-format NSS database in `path` (made 0700 when missing) as a
// slot of its own, ready for keys. Null when it cannot be opened. Blocks.
ScopedPK11Slot OpenSoftwareNSSDB(const base::FilePath& path,
                                 const std::string& description);

}  // namespace crypto

#endif  // CRYPTO_NSS_UTIL_H_

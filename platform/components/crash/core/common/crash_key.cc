/*
 * Keeps one process-wide list of the crash keys in use and turns it into the name and value pairs
 * of a report. A single lock guards the list, its flags and each key's value, and the public
 * functions take it before touching them. Setting a key stores its text and puts the key on the
 * list; its destructor takes it off again. Initialization only flips a flag that the report
 * checks, so keys may be set before or after it.
 */
#include "components/crash/core/common/crash_key.h"

#include <algorithm>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"

namespace crash_reporter {

namespace internal {

struct CrashKeyAccess {
  static std::string& value(CrashKeyStringImpl* key) { return key->value_; }
  static bool& registered(CrashKeyStringImpl* key) { return key->registered_; }
};

}  // namespace internal

namespace {

using internal::CrashKeyAccess;
using internal::CrashKeyStringImpl;

struct KeyTable {
  base::Lock lock;
  // Not owned: a pointer stays valid only because the key's destructor removes it. The order is
  // the order of joining, which the report and the lookup by name rely on.
  std::vector<CrashKeyStringImpl*> keys;
  bool initialized = false;
  bool reported_full = false;
};

KeyTable& GetKeyTable() {
  // Never destroyed, so keys that are static objects can still lock the table while the process
  // exits.
  static base::NoDestructor<KeyTable> table;
  return *table;
}

// Called with the table's lock held.
void RegisterLocked(KeyTable& table, CrashKeyStringImpl* key) {
  bool& registered = CrashKeyAccess::registered(key);
  // A second entry would outlive the key, since its destructor erases just one.
  if (registered)
    return;
  // The 1025th key stays unmarked, so each later Set tries again and succeeds once a listed key
  // has been destroyed.
  if (table.keys.size() >= kMaxRegisteredCrashKeys) {
    if (!table.reported_full) {
      table.reported_full = true;
      LOG(ERROR) << "Crash key table full; \"" << key->name()
                 << "\" and later keys are left out of crash reports";
    }
    return;
  }
  table.keys.push_back(key);
  registered = true;
}

}  // namespace

namespace internal {

CrashKeyStringImpl::CrashKeyStringImpl(const char* name, size_t max_length)
    : name_(name ? name : ""), max_length_(max_length) {}

CrashKeyStringImpl::~CrashKeyStringImpl() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  if (!registered_)
    return;
  auto it = std::find(table.keys.begin(), table.keys.end(), this);
  if (it != table.keys.end())
    table.keys.erase(it);
}

void CrashKeyStringImpl::Set(std::string_view value) {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  value_.assign(value.substr(0, max_length_));
  RegisterLocked(table, this);
}

void CrashKeyStringImpl::Clear() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  value_.clear();
}

bool CrashKeyStringImpl::is_set() const {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  return !value_.empty();
}

std::string CrashKeyStringImpl::value() const {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  return value_;
}

}  // namespace internal

void InitializeCrashKeys() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  table.initialized = true;
}

bool IsCrashKeyStorageInitialized() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  return table.initialized;
}

std::vector<std::pair<std::string, std::string>> GetCrashKeysForReport() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  std::vector<std::pair<std::string, std::string>> result;
  if (!table.initialized)
    return result;
  for (CrashKeyStringImpl* key : table.keys) {
    const std::string& value = CrashKeyAccess::value(key);
    if (!value.empty())
      result.emplace_back(key->name(), value);
  }
  return result;
}

std::string GetCrashKeyValue(std::string_view key_name) {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  // Searches from the newest entry. If that one is cleared, the result is empty even when an older
  // key of the same name has a value.
  for (auto it = table.keys.rbegin(); it != table.keys.rend(); ++it) {
    if (key_name == (*it)->name())
      return CrashKeyAccess::value(*it);
  }
  return std::string();
}

size_t GetRegisteredCrashKeyCount() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  return table.keys.size();
}

void ResetCrashKeysForTesting() {
  KeyTable& table = GetKeyTable();
  base::AutoLock auto_lock(table.lock);
  // The marks have to be cleared while the list still exists: a key left marked would be skipped
  // by RegisterLocked and could not join again.
  for (CrashKeyStringImpl* key : table.keys)
    CrashKeyAccess::registered(key) = false;
  table.keys.clear();
  table.initialized = false;
  table.reported_full = false;
}

}  // namespace crash_reporter

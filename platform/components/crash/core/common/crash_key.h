#ifndef COMPONENTS_CRASH_CORE_COMMON_CRASH_KEY_H_
#define COMPONENTS_CRASH_CORE_COMMON_CRASH_KEY_H_

#include <stddef.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Crash keys: named string annotations that a crash report of this process
// carries. A key joins the process's key table the first time it is set and
// stays there (cleared keys are listed with no value, i.e. not reported)
// until it is destroyed. Keys are usually function-local statics:
//
//   static crash_reporter::CrashKeyString<32> key("gpu-driver");
//   key.Set(driver_name);
//
// All operations are thread-safe.
namespace crash_reporter {

// The key table holds at most this many keys; a key set once the table is
// full keeps its value but is left out of reports (logged once).
inline constexpr size_t kMaxRegisteredCrashKeys = 1024;

namespace internal {

class CrashKeyStringImpl {
 public:
  // `name` must outlive the key (a literal, or storage the owner keeps).
  CrashKeyStringImpl(const char* name, size_t max_length);
  CrashKeyStringImpl(const CrashKeyStringImpl&) = delete;
  CrashKeyStringImpl& operator=(const CrashKeyStringImpl&) = delete;
  ~CrashKeyStringImpl();

  // Stores the first max_length() bytes of `value`.
  void Set(std::string_view value);
  // Empties the value; the key keeps its place in the table.
  void Clear();

  bool is_set() const;
  std::string value() const;
  const char* name() const { return name_; }
  size_t max_length() const { return max_length_; }

 private:
  friend struct CrashKeyAccess;

  const char* const name_;
  const size_t max_length_;
  // Both guarded by the key table's lock.
  std::string value_;
  bool registered_ = false;
};

}  // namespace internal

// A key whose values are cut to `MaxLength` bytes.
template <size_t MaxLength>
class CrashKeyString : public internal::CrashKeyStringImpl {
 public:
  static constexpr size_t kMaxLength = MaxLength;
  static_assert(MaxLength > 0, "a crash key must hold at least one byte");

  explicit CrashKeyString(const char name[])
      : internal::CrashKeyStringImpl(name, MaxLength) {}
};

// Sets up the process's crash-key storage. Until then keys keep their
// values but no report would include them. Calling it again does nothing.
void InitializeCrashKeys();
bool IsCrashKeyStorageInitialized();

// What a report of the process would carry now: every key in the table
// with a non-empty value, in the order the keys joined the table. Empty
// before InitializeCrashKeys().
std::vector<std::pair<std::string, std::string>> GetCrashKeysForReport();

// The value of the key named `key_name` in the table (the newest such key
// if several share the name); empty when there is none or it is cleared.
std::string GetCrashKeyValue(std::string_view key_name);

// Keys in the table, set or cleared.
size_t GetRegisteredCrashKeyCount();

// Empties the table and forgets the initialization; keys still alive join
// again when next set.
void ResetCrashKeysForTesting();

}  // namespace crash_reporter

#endif  // COMPONENTS_CRASH_CORE_COMMON_CRASH_KEY_H_

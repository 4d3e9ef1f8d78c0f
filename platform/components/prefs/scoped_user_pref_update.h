#ifndef COMPONENTS_PREFS_SCOPED_USER_PREF_UPDATE_H_
#define COMPONENTS_PREFS_SCOPED_USER_PREF_UPDATE_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/values.h"

class PrefService;

namespace subtle {

// Gives in-place write access to a dictionary or list preference and tells
// observers once, when the update goes out of scope, if the value was
// accessed. Keep updates short-lived: the reference is only valid while
// the update lives.
class ScopedUserPrefUpdateBase {
 public:
  ScopedUserPrefUpdateBase(const ScopedUserPrefUpdateBase&) = delete;
  ScopedUserPrefUpdateBase& operator=(const ScopedUserPrefUpdateBase&) = delete;

 protected:
  ScopedUserPrefUpdateBase(PrefService* service, std::string_view path);
  virtual ~ScopedUserPrefUpdateBase();

  // The user value of the preference, made from the default if needed.
  // For an unregistered name or a wrong type the error is logged and a
  // scratch value is returned whose changes go nowhere.
  base::Value* GetValueOfType(base::Value::Type type);

 private:
  void Notify();

  PrefService* const service_;
  const std::string path_;
  // The user value once accessed; null until then.
  base::Value* value_ = nullptr;
  std::optional<base::Value> scratch_;
};

}  // namespace subtle

class ScopedDictPrefUpdate : public subtle::ScopedUserPrefUpdateBase {
 public:
  ScopedDictPrefUpdate(PrefService* service, std::string_view path);
  ~ScopedDictPrefUpdate() override;

  base::Value::Dict& Get();
  base::Value::Dict& operator*() { return Get(); }
  base::Value::Dict* operator->() { return &Get(); }
};

class ScopedListPrefUpdate : public subtle::ScopedUserPrefUpdateBase {
 public:
  ScopedListPrefUpdate(PrefService* service, std::string_view path);
  ~ScopedListPrefUpdate() override;

  base::Value::List& Get();
  base::Value::List& operator*() { return Get(); }
  base::Value::List* operator->() { return &Get(); }
};

#endif  // COMPONENTS_PREFS_SCOPED_USER_PREF_UPDATE_H_

/*
 * Hands out a mutable dictionary or list held by the PrefService and reports the change on
 * destruction. Get() fetches the value on first use and caches it in value_; the base destructor
 * then calls Notify(). The service must outlive the update.
 */
#include "components/prefs/scoped_user_pref_update.h"

#include "base/logging.h"
#include "components/prefs/pref_service.h"

namespace subtle {

ScopedUserPrefUpdateBase::ScopedUserPrefUpdateBase(PrefService* service,
                                                   std::string_view path)
    : service_(service), path_(path) {}

ScopedUserPrefUpdateBase::~ScopedUserPrefUpdateBase() {
  Notify();
}

base::Value* ScopedUserPrefUpdateBase::GetValueOfType(base::Value::Type type) {
  if (value_ && value_->type() == type)
    return value_;
  // After a failed lookup the same scratch value is returned again, so edits made through repeated
  // Get() calls stay together and the lookup is not repeated.
  if (scratch_ && scratch_->type() == type)
    return &*scratch_;
  if (service_)
    value_ = service_->GetMutableUserPref(path_, type);
  else
    LOG(ERROR) << "Updating pref " << path_ << " without a PrefService";
  if (value_)
    return value_;
  scratch_.emplace(type);
  return &*scratch_;
}

void ScopedUserPrefUpdateBase::Notify() {
  // Still null if Get() was not called or gave only scratch. Mere reading through Get() is
  // reported too, since nothing is compared.
  if (value_) {
    service_->ReportUserPrefChanged(path_);
    value_ = nullptr;
  }
}

}  // namespace subtle

ScopedDictPrefUpdate::ScopedDictPrefUpdate(PrefService* service,
                                           std::string_view path)
    : ScopedUserPrefUpdateBase(service, path) {}

ScopedDictPrefUpdate::~ScopedDictPrefUpdate() = default;

base::Value::Dict& ScopedDictPrefUpdate::Get() {
  return GetValueOfType(base::Value::Type::DICT)->GetDict();
}

ScopedListPrefUpdate::ScopedListPrefUpdate(PrefService* service,
                                           std::string_view path)
    : ScopedUserPrefUpdateBase(service, path) {}

ScopedListPrefUpdate::~ScopedListPrefUpdate() = default;

base::Value::List& ScopedListPrefUpdate::Get() {
  return GetValueOfType(base::Value::Type::LIST)->GetList();
}

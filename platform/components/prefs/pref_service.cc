/*
 * Answers reads from the layered PrefValueStore and sends writes to the user store, while the
 * registry decides which names exist and which type each one has. Getters look up the registered
 * default first, then ask the layers for a value of that type, and fall back to the default.
 * Setters meet in SetUserPrefValue(), which refuses unknown names and mismatched types. The
 * service itself only forwards observers to the notifier; its setters never call it. The notifier
 * is linked to the service before loading starts and unlinked on destruction.
 */
#include "components/prefs/pref_service.h"

#include <utility>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "components/prefs/pref_notifier_impl.h"
#include "components/prefs/pref_registry.h"
#include "components/prefs/pref_value_store.h"
#include "components/prefs/pref_value_util.h"

namespace {

// Hands the read result of an asynchronous load to the service's callback.
class ReadErrorHandler : public PersistentPrefStore::ReadErrorDelegate {
 public:
  using ErrorCallback =
      base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>;

  explicit ReadErrorHandler(ErrorCallback cb) : callback_(std::move(cb)) {}

  void OnError(PersistentPrefStore::PrefReadError error) override {
    // InitFromStorage() creates the handler without testing the callback, so it may be null here,
    // and running a null callback would crash.
    if (callback_)
      callback_.Run(error);
  }

 private:
  ErrorCallback callback_;
};

// One shared none value that lives until the process ends, so callers can return it by pointer or
// reference when there is no real value.
const base::Value& NoneValue() {
  static const base::NoDestructor<base::Value> value;
  return *value;
}

// Converts the effective value with `convert`, falling back to the default
// when the stored text does not parse, and to `fallback` after that.
template <typename T, typename Converter>
T ConvertWithFallback(const PrefService& service,
                      std::string_view path,
                      const base::Value* value,
                      Converter convert,
                      T fallback) {
  // Null means the name is not registered; the getters have logged that already through
  // GetPreferenceValueChecked().
  if (!value)
    return fallback;
  // Tests whether the conversion succeeded, not what it produced, so a stored 0 is returned as 0
  // and does not trigger the fallback.
  if (std::optional<T> result = convert(*value))
    return *result;
  LOG(WARNING) << "Preference \"" << path << "\" holds an unreadable value "
               << *value << "; using its default";
  const base::Value* default_value = service.GetDefaultPrefValue(path);
  if (default_value) {
    // The default can fail too. If the effective value was the default itself, this repeats the
    // same failed conversion and `fallback` is returned.
    if (std::optional<T> result = convert(*default_value))
      return *result;
  }
  return fallback;
}

}  // namespace

// --- PrefService::Preference ---------------------------------------------

PrefService::Preference::Preference(const PrefService* service,
                                    std::string name,
                                    base::Value::Type type)
    : name_(std::move(name)),
      type_(type),
      registration_flags_(service->pref_registry_->GetRegistrationFlags(name_)),
      pref_service_(service) {}

// Asks the service on each call instead of caching, so a Preference pointer kept by a caller sees
// later changes.
const base::Value* PrefService::Preference::GetValue() const {
  const base::Value* value = pref_service_->GetPreferenceValue(name_);
  return value ? value : &NoneValue();
}

const base::Value* PrefService::Preference::GetRecommendedValue() const {
  const base::Value* value = nullptr;
  if (!pref_service_->pref_value_store()->GetRecommendedValue(name_, type_,
                                                              &value)) {
    return nullptr;
  }
  return value;
}

bool PrefService::Preference::IsManaged() const {
  return pref_service_->pref_value_store()->PrefValueInManagedStore(name_);
}

bool PrefService::Preference::IsRecommended() const {
  return pref_service_->pref_value_store()->PrefValueFromRecommendedStore(
      name_);
}

bool PrefService::Preference::HasExtensionSetting() const {
  return pref_service_->pref_value_store()->PrefValueInExtensionStore(name_);
}

bool PrefService::Preference::HasUserSetting() const {
  return pref_service_->pref_value_store()->PrefValueInUserStore(name_);
}

bool PrefService::Preference::IsExtensionControlled() const {
  return pref_service_->pref_value_store()->PrefValueFromExtensionStore(name_);
}

bool PrefService::Preference::IsUserControlled() const {
  return pref_service_->pref_value_store()->PrefValueFromUserStore(name_);
}

bool PrefService::Preference::IsDefaultValue() const {
  return pref_service_->pref_value_store()->PrefValueFromDefaultStore(name_);
}

bool PrefService::Preference::IsUserModifiable() const {
  return pref_service_->pref_value_store()->PrefValueUserModifiable(name_);
}

bool PrefService::Preference::IsExtensionModifiable() const {
  return pref_service_->pref_value_store()->PrefValueExtensionModifiable(name_);
}

// --- PrefService -----------------------------------------------------------

PrefService::PrefService(
    std::unique_ptr<PrefNotifierImpl> pref_notifier,
    std::unique_ptr<PrefValueStore> pref_value_store,
    scoped_refptr<PersistentPrefStore> user_prefs,
    scoped_refptr<PrefRegistry> pref_registry,
    base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>
        read_error_callback,
    bool async)
    : pref_notifier_(std::move(pref_notifier)),
      pref_value_store_(std::move(pref_value_store)),
      user_pref_store_(std::move(user_prefs)),
      read_error_callback_(std::move(read_error_callback)),
      pref_registry_(std::move(pref_registry)) {
  CHECK(pref_notifier_ && pref_value_store_ && user_pref_store_ &&
        pref_registry_)
      << "use PrefServiceFactory to build a PrefService";
  // Must come before loading: events raised while the store is being read need a service to pass
  // to observers. All members are initialised by now, so handing out `this` early works.
  pref_notifier_->SetPrefService(this);
  InitFromStorage(async);
}

PrefService::~PrefService() {
  // Observers may outlive the service; they must not hear from it again.
  pref_notifier_->SetPrefService(nullptr);
}

void PrefService::InitFromStorage(bool async) {
  // Three cases: the store was read earlier and its result is reported at once, it is read here
  // and now, or the result arrives later through the handler. In the first two the callback runs
  // inside the PrefService constructor, so it must not expect its owner to hold the service
  // pointer yet.
  if (user_pref_store_->IsInitializationComplete()) {
    if (read_error_callback_)
      read_error_callback_.Run(user_pref_store_->GetReadError());
  } else if (!async) {
    const PersistentPrefStore::PrefReadError error =
        user_pref_store_->ReadPrefs();
    if (read_error_callback_)
      read_error_callback_.Run(error);
  } else {
    // The store owns the handler.
    user_pref_store_->ReadPrefsAsync(
        new ReadErrorHandler(read_error_callback_));
  }
}

void PrefService::CommitPendingWrite(
    base::OnceClosure reply_callback,
    base::OnceClosure synchronous_done_callback) {
  user_pref_store_->CommitPendingWrite(std::move(reply_callback),
                                       std::move(synchronous_done_callback));
}

void PrefService::SchedulePendingLossyWrites() {
  user_pref_store_->SchedulePendingLossyWrites();
}

const PrefService::Preference* PrefService::FindPreference(
    std::string_view path) const {
  auto it = prefs_map_.find(path);
  if (it != prefs_map_.end())
    return &it->second;
  const base::Value* default_value = nullptr;
  // A miss is not cached, so a name registered later is found by the next lookup.
  if (!pref_registry_->defaults()->GetValue(path, &default_value))
    return nullptr;
  // Preference can be neither copied nor moved, so it is built in place inside the map node. Its
  // type and flags are read once, at this point, and stay fixed afterwards.
  it = prefs_map_
           .emplace(std::piecewise_construct,
                    std::forward_as_tuple(std::string(path)),
                    std::forward_as_tuple(this, std::string(path),
                                          default_value->type()))
           .first;
  return &it->second;
}

// An unregistered name gives false here and also in IsUserModifiablePreference(), so false from
// the latter does not prove that the preference is managed.
bool PrefService::IsManagedPreference(std::string_view pref_name) const {
  const Preference* pref = FindPreference(pref_name);
  return pref && pref->IsManaged();
}

bool PrefService::IsUserModifiablePreference(std::string_view pref_name) const {
  const Preference* pref = FindPreference(pref_name);
  return pref && pref->IsUserModifiable();
}

const base::Value* PrefService::GetPreferenceValue(
    std::string_view path) const {
  const base::Value* default_value = nullptr;
  if (!pref_registry_->defaults()->GetValue(path, &default_value))
    return nullptr;
  const base::Value* found_value = nullptr;
  // The type of the default decides what is asked for. With a default of 5, the layers are asked
  // for an integer, and 5 is returned when they have none to offer.
  if (!pref_value_store_->GetValue(path, default_value->type(), &found_value))
    return default_value;
  return found_value;
}

const base::Value* PrefService::GetPreferenceValueChecked(
    std::string_view path) const {
  const base::Value* value = GetPreferenceValue(path);
  if (!value)
    LOG(ERROR) << "Trying to read an unregistered pref: " << path;
  return value;
}

bool PrefService::GetBoolean(std::string_view path) const {
  const base::Value* value = GetPreferenceValueChecked(path);
  if (value && !value->is_bool())
    LOG(ERROR) << "Pref \"" << path << "\" is not a boolean";
  // GetIfBool() is empty for any other type, so a mismatch is logged and read as false. The number
  // getters work the same way: the string "7" read with GetInteger() gives 0, not 7.
  return value ? value->GetIfBool().value_or(false) : false;
}

int PrefService::GetInteger(std::string_view path) const {
  const base::Value* value = GetPreferenceValueChecked(path);
  if (value && !value->is_int())
    LOG(ERROR) << "Pref \"" << path << "\" is not an integer";
  return value ? value->GetIfInt().value_or(0) : 0;
}

double PrefService::GetDouble(std::string_view path) const {
  const base::Value* value = GetPreferenceValueChecked(path);
  // Integers are let through because GetIfDouble() converts them: a stored 3 is returned as 3.0.
  if (value && !value->is_double() && !value->is_int())
    LOG(ERROR) << "Pref \"" << path << "\" is not a number";
  return value ? value->GetIfDouble().value_or(0.0) : 0.0;
}

// The reference points into the stored value or to the static empty string. Copy the text if the
// preference may be changed while it is in use; the same goes for GetValue(), GetDict() and
// GetList().
const std::string& PrefService::GetString(std::string_view path) const {
  static const base::NoDestructor<std::string> empty;
  const base::Value* value = GetPreferenceValueChecked(path);
  if (value && !value->is_string())
    LOG(ERROR) << "Pref \"" << path << "\" is not a string";
  return value && value->is_string() ? value->GetString() : *empty;
}

base::FilePath PrefService::GetFilePath(std::string_view path) const {
  const base::Value* value = GetPreferenceValueChecked(path);
  return ConvertWithFallback<base::FilePath>(
      *this, path, value, &prefs::ValueToFilePath, base::FilePath());
}

const base::Value& PrefService::GetValue(std::string_view path) const {
  const base::Value* value = GetPreferenceValueChecked(path);
  return value ? *value : NoneValue();
}

const base::Value::Dict& PrefService::GetDict(std::string_view path) const {
  static const base::NoDestructor<base::Value::Dict> empty;
  const base::Value* value = GetPreferenceValueChecked(path);
  if (value && !value->is_dict())
    LOG(ERROR) << "Pref \"" << path << "\" is not a dictionary";
  return value && value->is_dict() ? value->GetDict() : *empty;
}

const base::Value::List& PrefService::GetList(std::string_view path) const {
  static const base::NoDestructor<base::Value::List> empty;
  const base::Value* value = GetPreferenceValueChecked(path);
  if (value && !value->is_list())
    LOG(ERROR) << "Pref \"" << path << "\" is not a list";
  return value && value->is_list() ? value->GetList() : *empty;
}

int64_t PrefService::GetInt64(std::string_view path) const {
  // The explicit template argument matters: T would otherwise be deduced from the literal 0 as
  // int, and large values would be cut down.
  return ConvertWithFallback<int64_t>(
      *this, path, GetPreferenceValueChecked(path), &prefs::ValueToInt64, 0);
}

uint64_t PrefService::GetUint64(std::string_view path) const {
  return ConvertWithFallback<uint64_t>(
      *this, path, GetPreferenceValueChecked(path), &prefs::ValueToUint64, 0);
}

base::Time PrefService::GetTime(std::string_view path) const {
  return ConvertWithFallback<base::Time>(*this, path,
                                         GetPreferenceValueChecked(path),
                                         &prefs::ValueToTime, base::Time());
}

base::TimeDelta PrefService::GetTimeDelta(std::string_view path) const {
  return ConvertWithFallback<base::TimeDelta>(
      *this, path, GetPreferenceValueChecked(path), &prefs::ValueToTimeDelta,
      base::TimeDelta());
}

// Null has several meanings here: an unregistered name, which is logged, or no user value, which
// is not. The value may differ from the effective one, since a higher layer can override it.
const base::Value* PrefService::GetUserPrefValue(std::string_view path) const {
  const Preference* pref = FindPreference(path);
  if (!pref) {
    LOG(ERROR) << "Trying to read an unregistered pref: " << path;
    return nullptr;
  }
  if (!pref->HasUserSetting())
    return nullptr;
  const base::Value* value = nullptr;
  if (!user_pref_store_->GetValue(path, &value))
    return nullptr;
  return value;
}

// Skips the layers and logs nothing for unknown names, so ConvertWithFallback() and
// GetMutableUserPref() can use it as a plain lookup.
const base::Value* PrefService::GetDefaultPrefValue(
    std::string_view path) const {
  const base::Value* value = nullptr;
  if (!pref_registry_->defaults()->GetValue(path, &value))
    return nullptr;
  return value;
}

// Preference objects that were already looked up keep their recorded type, so they stay correct
// only because a default may not change its type.
void PrefService::SetDefaultPrefValue(std::string_view path,
                                      base::Value value) {
  pref_registry_->SetDefaultPrefValue(path, std::move(value));
}

// Clones because the caller keeps its value; SetValue() takes the value over and avoids the copy.
void PrefService::Set(std::string_view path, const base::Value& value) {
  SetUserPrefValue(path, value.Clone());
}

void PrefService::SetValue(std::string_view path, base::Value value) {
  SetUserPrefValue(path, std::move(value));
}

void PrefService::SetBoolean(std::string_view path, bool value) {
  SetUserPrefValue(path, base::Value(value));
}

void PrefService::SetInteger(std::string_view path, int value) {
  SetUserPrefValue(path, base::Value(value));
}

void PrefService::SetDouble(std::string_view path, double value) {
  SetUserPrefValue(path, base::Value(value));
}

void PrefService::SetString(std::string_view path, std::string_view value) {
  SetUserPrefValue(path, base::Value(value));
}

void PrefService::SetFilePath(std::string_view path,
                              const base::FilePath& value) {
  SetUserPrefValue(path, prefs::FilePathToValue(value));
}

void PrefService::SetDict(std::string_view path, base::Value::Dict dict) {
  SetUserPrefValue(path, base::Value(std::move(dict)));
}

void PrefService::SetList(std::string_view path, base::Value::List list) {
  SetUserPrefValue(path, base::Value(std::move(list)));
}

// Produces the same value type as RegisterInt64Pref(). On a preference registered with
// RegisterIntegerPref() the types differ and the write is refused.
void PrefService::SetInt64(std::string_view path, int64_t value) {
  SetUserPrefValue(path, prefs::Int64ToValue(value));
}

void PrefService::SetUint64(std::string_view path, uint64_t value) {
  SetUserPrefValue(path, prefs::Uint64ToValue(value));
}

void PrefService::SetTime(std::string_view path, base::Time value) {
  SetUserPrefValue(path, prefs::TimeToValue(value));
}

void PrefService::SetTimeDelta(std::string_view path, base::TimeDelta value) {
  SetUserPrefValue(path, prefs::TimeDeltaToValue(value));
}

void PrefService::SetUserPrefValue(std::string_view path,
                                   base::Value new_value) {
  const Preference* pref = FindPreference(path);
  if (!pref) {
    LOG(ERROR) << "Trying to write an unregistered pref: " << path;
    return;
  }
  // The comparison is exact, with no widening: SetInteger(path, 3) on a double preference is
  // refused, although GetDouble() would accept a stored integer.
  if (pref->GetType() != new_value.type()) {
    LOG(ERROR) << "Trying to set pref " << path << " of type "
               << pref->GetType() << " to a value of type " << new_value.type();
    return;
  }
  user_pref_store_->SetValue(pref->name(), std::move(new_value),
                             GetWriteFlags(pref));
}

void PrefService::ClearPref(std::string_view path) {
  const Preference* pref = FindPreference(path);
  if (!pref) {
    LOG(ERROR) << "Trying to clear an unregistered pref: " << path;
    return;
  }
  // Removal carries the same write flags as a write, so clearing a lossy preference is lossy as
  // well.
  user_pref_store_->RemoveValue(pref->name(), GetWriteFlags(pref));
}

bool PrefService::HasPrefPath(std::string_view path) const {
  const Preference* pref = FindPreference(path);
  return pref && !pref->IsDefaultValue();
}

base::Value::Dict PrefService::GetPreferenceValues(
    IncludeDefaults include_defaults) const {
  base::Value::Dict out;
  for (const auto& [name, default_value] : *pref_registry_) {
    // May add an entry to prefs_map_, which does not disturb the loop because the loop walks the
    // registry's defaults.
    const Preference* pref = FindPreference(name);
    if (!pref ||
        (include_defaults == EXCLUDE_DEFAULTS && pref->IsDefaultValue()))
      continue;
    // Dots in the name become nesting: "a.b" with the value 1 ends up as {"a": {"b": 1}}. The
    // value is cloned because its store keeps the original.
    out.SetByDottedPath(name, pref->GetValue()->Clone());
  }
  return out;
}

// Completes an in-place change made through the pointer from GetMutableUserPref(). Call it after
// the last edit, so that observers read the finished value.
void PrefService::ReportUserPrefChanged(const std::string& key) {
  const Preference* pref = FindPreference(key);
  if (!pref) {
    LOG(ERROR) << "Change reported for an unregistered pref: " << key;
    return;
  }
  user_pref_store_->ReportValueChanged(key, GetWriteFlags(pref));
}

bool PrefService::ReadOnly() const {
  return user_pref_store_->ReadOnly();
}

// Looks at the user store alone, whereas AddPrefInitObserver() waits for every store, so this can
// report success before those callbacks have run.
PrefService::PrefInitializationStatus PrefService::GetInitializationStatus()
    const {
  if (!user_pref_store_->IsInitializationComplete())
    return INITIALIZATION_STATUS_WAITING;
  switch (user_pref_store_->GetReadError()) {
    case PersistentPrefStore::PREF_READ_ERROR_NONE:
      return INITIALIZATION_STATUS_SUCCESS;
    case PersistentPrefStore::PREF_READ_ERROR_NO_FILE:
      return INITIALIZATION_STATUS_CREATED_NEW_PREF_STORE;
    default:
      return INITIALIZATION_STATUS_ERROR;
  }
}

void PrefService::AddPrefInitObserver(base::OnceCallback<void(bool)> callback) {
  pref_notifier_->AddInitObserver(std::move(callback));
}

PrefRegistry* PrefService::DeprecatedGetPrefRegistry() {
  return pref_registry_.get();
}

void PrefService::AddPrefObserver(std::string_view path, PrefObserver* obs) {
  pref_notifier_->AddPrefObserver(path, obs);
}

void PrefService::RemovePrefObserver(std::string_view path, PrefObserver* obs) {
  pref_notifier_->RemovePrefObserver(path, obs);
}

void PrefService::AddPrefObserverAllPrefs(PrefObserver* obs) {
  pref_notifier_->AddPrefObserverAllPrefs(obs);
}

void PrefService::RemovePrefObserverAllPrefs(PrefObserver* obs) {
  pref_notifier_->RemovePrefObserverAllPrefs(obs);
}

base::Value* PrefService::GetMutableUserPref(std::string_view path,
                                             base::Value::Type type) {
  const Preference* pref = FindPreference(path);
  if (!pref) {
    LOG(ERROR) << "Trying to get an unregistered pref: " << path;
    return nullptr;
  }
  if (pref->GetType() != type) {
    LOG(ERROR) << "Wrong type for GetMutableValue: " << path;
    return nullptr;
  }

  base::Value* value = nullptr;
  // A user value of another type does not count as usable; it is replaced below by a copy of the
  // default.
  if (user_pref_store_->GetMutableValue(pref->name(), &value) &&
      value->type() == type) {
    return value;
  }

  // No usable user value: start from the default, quietly, since the update
  // notifies when it is done.
  const base::Value* default_value = GetDefaultPrefValue(path);
  // FindPreference() succeeded, so a default exists and can be cloned. From here on the user store
  // holds its own value, even if the caller then changes nothing: with a default list [1, 2], the
  // user store now has [1, 2] too.
  user_pref_store_->SetValueSilently(pref->name(), default_value->Clone(),
                                     GetWriteFlags(pref));
  // Fetches the value again because edits must reach the object inside the store, not the clone
  // that was handed over.
  if (!user_pref_store_->GetMutableValue(pref->name(), &value) ||
      value->type() != type) {
    LOG(ERROR) << "Cannot store a user value for pref " << path;
    return nullptr;
  }
  return value;
}

uint32_t PrefService::GetWriteFlags(const Preference* pref) const {
  uint32_t write_flags = WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS;
  // Translates between two separate flag sets. Registration flags of 768 contain LOSSY_PREF (768 &
  // 256 = 256) and add the lossy write flag, while PUBLIC alone (512 & 256 = 0) does not.
  if (pref && (pref->registration_flags() & PrefRegistry::LOSSY_PREF))
    write_flags |= WriteablePrefStore::LOSSY_PREF_WRITE_FLAG;
  return write_flags;
}

/*
 * Resolves a preference across six layered stores and turns their separate events into one stream
 * for the PrefNotifier. Reads walk pref_stores_ from index 0 upward and stop at the first value of
 * a matching type, so array order is priority order. A PrefStoreKeeper per layer observes its
 * store and sends events back tagged with the layer, which OnPrefValueChanged() compares with the
 * controlling one. The default store doubles as the type registry: queries about control take the
 * expected type from it, while GetValue() uses its caller's.
 */
#include "components/prefs/pref_value_store.h"

#include "base/logging.h"
#include "components/prefs/pref_notifier.h"

namespace {

const char* StoreName(PrefValueStore::PrefStoreType type) {
  switch (type) {
    case PrefValueStore::MANAGED_STORE:
      return "managed";
    case PrefValueStore::EXTENSION_STORE:
      return "extension";
    case PrefValueStore::COMMAND_LINE_STORE:
      return "command line";
    case PrefValueStore::USER_STORE:
      return "user";
    case PrefValueStore::RECOMMENDED_STORE:
      return "recommended";
    case PrefValueStore::DEFAULT_STORE:
      return "default";
    case PrefValueStore::INVALID_STORE:
      break;
  }
  return "invalid";
}

// The widening goes one way: with DOUBLE expected an integer 3 passes, but with INTEGER expected a
// stored 3.0 does not. An accepted integer is handed on unconverted, so a caller asking for DOUBLE
// may receive an INTEGER value.
bool TypeMatches(const base::Value& value, base::Value::Type type) {
  if (type == base::Value::Type::NONE || value.type() == type)
    return true;
  // A whole number in a hand-written file is still a fine double.
  return type == base::Value::Type::DOUBLE && value.is_int();
}

}  // namespace

PrefValueStore::PrefStoreKeeper::PrefStoreKeeper() = default;

PrefValueStore::PrefStoreKeeper::~PrefStoreKeeper() {
  if (pref_store_)
    pref_store_->RemoveObserver(this);
}

// Can be called again to swap the store: the keeper leaves the old store's observer list before
// dropping its reference. A null `pref_store` leaves the layer empty.
void PrefValueStore::PrefStoreKeeper::Initialize(PrefValueStore* store,
                                                 PrefStore* pref_store,
                                                 PrefStoreType type) {
  if (pref_store_)
    pref_store_->RemoveObserver(this);
  // Set before AddObserver(), because both callbacks dereference pref_value_store_ and pass on
  // type_.
  pref_value_store_ = store;
  pref_store_ = pref_store;
  type_ = type;
  if (pref_store_)
    pref_store_->AddObserver(this);
}

void PrefValueStore::PrefStoreKeeper::OnPrefValueChanged(
    const std::string& key) {
  pref_value_store_->OnPrefValueChanged(type_, key);
}

void PrefValueStore::PrefStoreKeeper::OnInitializationCompleted(
    bool succeeded) {
  pref_value_store_->OnInitializationCompleted(type_, succeeded);
}

PrefValueStore::PrefValueStore(PrefStore* managed_prefs,
                               PrefStore* extension_prefs,
                               PrefStore* command_line_prefs,
                               PrefStore* user_prefs,
                               PrefStore* recommended_prefs,
                               PrefStore* default_prefs,
                               PrefNotifier* pref_notifier)
    : pref_notifier_(pref_notifier) {
  CHECK(default_prefs) << "a PrefValueStore needs the default store";
  // The index and the tag must name the same layer: lookups go by index, while change events are
  // judged by the tag.
  pref_stores_[MANAGED_STORE].Initialize(this, managed_prefs, MANAGED_STORE);
  pref_stores_[EXTENSION_STORE].Initialize(this, extension_prefs,
                                           EXTENSION_STORE);
  pref_stores_[COMMAND_LINE_STORE].Initialize(this, command_line_prefs,
                                              COMMAND_LINE_STORE);
  pref_stores_[USER_STORE].Initialize(this, user_prefs, USER_STORE);
  pref_stores_[RECOMMENDED_STORE].Initialize(this, recommended_prefs,
                                             RECOMMENDED_STORE);
  pref_stores_[DEFAULT_STORE].Initialize(this, default_prefs, DEFAULT_STORE);
  // A store that finished loading earlier may send no further event, so the state is polled once
  // here. The notifier can therefore be called before this constructor returns.
  CheckInitializationCompleted();
}

PrefValueStore::~PrefValueStore() = default;

bool PrefValueStore::GetValue(std::string_view name,
                              base::Value::Type type,
                              const base::Value** out_value) const {
  for (int i = 0; i <= PREF_STORE_TYPE_MAX; ++i) {
    // A missing store, a missing key and a wrong type all just move on to the next layer. With
    // INTEGER asked for, a managed "x" is passed over and a user 5 is returned.
    if (GetValueFromStoreWithType(name, type, static_cast<PrefStoreType>(i),
                                  out_value)) {
      return true;
    }
  }
  return false;
}

bool PrefValueStore::GetRecommendedValue(std::string_view name,
                                         base::Value::Type type,
                                         const base::Value** out_value) const {
  return GetValueFromStoreWithType(name, type, RECOMMENDED_STORE, out_value);
}

bool PrefValueStore::HasPrefPath(std::string_view name) const {
  const PrefStoreType controller = ControllingPrefStoreForPref(name);
  return controller != INVALID_STORE && controller != DEFAULT_STORE;
}

bool PrefValueStore::PrefValueInManagedStore(std::string_view name) const {
  return PrefValueInStore(name, MANAGED_STORE);
}

bool PrefValueStore::PrefValueInExtensionStore(std::string_view name) const {
  return PrefValueInStore(name, EXTENSION_STORE);
}

bool PrefValueStore::PrefValueInUserStore(std::string_view name) const {
  return PrefValueInStore(name, USER_STORE);
}

bool PrefValueStore::PrefValueFromExtensionStore(std::string_view name) const {
  return ControllingPrefStoreForPref(name) == EXTENSION_STORE;
}

bool PrefValueStore::PrefValueFromUserStore(std::string_view name) const {
  return ControllingPrefStoreForPref(name) == USER_STORE;
}

bool PrefValueStore::PrefValueFromRecommendedStore(
    std::string_view name) const {
  return ControllingPrefStoreForPref(name) == RECOMMENDED_STORE;
}

bool PrefValueStore::PrefValueFromDefaultStore(std::string_view name) const {
  return ControllingPrefStoreForPref(name) == DEFAULT_STORE;
}

bool PrefValueStore::PrefValueUserModifiable(std::string_view name) const {
  const PrefStoreType controller = ControllingPrefStoreForPref(name);
  // USER_STORE is 3, so control by the user, recommended or default store leaves room for a user
  // value, while managed (0), extension (1) or command line (2) would override it. INVALID_STORE
  // is -1 and needs its own test.
  return controller == INVALID_STORE || controller >= USER_STORE;
}

bool PrefValueStore::PrefValueExtensionModifiable(std::string_view name) const {
  const PrefStoreType controller = ControllingPrefStoreForPref(name);
  return controller == INVALID_STORE || controller >= EXTENSION_STORE;
}

bool PrefValueStore::IsInitializationComplete() const {
  for (const PrefStoreKeeper& keeper : pref_stores_) {
    const PrefStore* store = keeper.store();
    // An absent layer has nothing to load and counts as complete.
    if (store && !store->IsInitializationComplete())
      return false;
  }
  return true;
}

PrefValueStore::PrefStoreType PrefValueStore::ControllingPrefStoreForPref(
    std::string_view name) const {
  for (int i = 0; i <= PREF_STORE_TYPE_MAX; ++i) {
    if (PrefValueInStore(name, static_cast<PrefStoreType>(i)))
      return static_cast<PrefStoreType>(i);
  }
  return INVALID_STORE;
}

base::Value::Type PrefValueStore::RegisteredType(std::string_view name) const {
  const base::Value* default_value = nullptr;
  // This read has no type check: PrefValueInStore() asks this method for the type, so using it
  // here would recurse without end.
  if (!GetValueFromStore(name, DEFAULT_STORE, &default_value))
    return base::Value::Type::NONE;
  return default_value->type();
}

bool PrefValueStore::PrefValueInStore(std::string_view name,
                                      PrefStoreType store) const {
  const base::Value* value = nullptr;
  return GetValueFromStoreWithType(name, RegisteredType(name), store, &value);
}

bool PrefValueStore::GetValueFromStore(std::string_view name,
                                       PrefStoreType store_type,
                                       const base::Value** out_value) const {
  const PrefStore* store = GetPrefStore(store_type);
  return store && store->GetValue(name, out_value);
}

// Typed reads of a single layer end here. `*out_value` is written only on success, so a failed
// layer leaves the caller's pointer as it was. Const reads still record mismatches, which is why
// the set is mutable.
bool PrefValueStore::GetValueFromStoreWithType(
    std::string_view name,
    base::Value::Type type,
    PrefStoreType store,
    const base::Value** out_value) const {
  const base::Value* value = nullptr;
  if (!GetValueFromStore(name, store, &value))
    return false;
  if (!TypeMatches(*value, type)) {
    // Once per preference and store: reads are frequent.
    if (warned_type_mismatches_.emplace(std::string(name), store).second) {
      LOG(WARNING) << "Ignoring the " << StoreName(store) << " value of \""
                   << name << "\": expected " << type << ", found "
                   << value->type();
    }
    return false;
  }
  if (out_value)
    *out_value = value;
  return true;
}

void PrefValueStore::OnPrefValueChanged(PrefStoreType type,
                                        const std::string& key) {
  // A change below the controlling store cannot change the effective value.
  // When no store holds the key any more (it was removed from the last
  // one) the change is always reported.
  const PrefStoreType controller = ControllingPrefStoreForPref(key);
  // Smaller numbers win. If the user store (3) changes while managed (0) controls, 0 >= 3 fails
  // and nothing is sent. If the user value was removed and the default (5) took over, 5 >= 3 holds
  // and the change is reported. Equality covers a change in the controlling store itself.
  if (controller == INVALID_STORE || controller >= type)
    pref_notifier_->OnPreferenceChanged(key);
}

void PrefValueStore::OnInitializationCompleted(PrefStoreType type,
                                               bool succeeded) {
  // The first failure is final: later events, successful or not, are dropped.
  if (initialization_failed_)
    return;
  if (!succeeded) {
    initialization_failed_ = true;
    pref_notifier_->OnInitializationCompleted(false);
    return;
  }
  CheckInitializationCompleted();
}

void PrefValueStore::CheckInitializationCompleted() {
  // Each store that completes leads here, so initialization_reported_ keeps success from being
  // announced more than once.
  if (initialization_failed_ || initialization_reported_)
    return;
  if (!IsInitializationComplete())
    return;
  initialization_reported_ = true;
  pref_notifier_->OnInitializationCompleted(true);
}

const PrefStore* PrefValueStore::GetPrefStore(PrefStoreType type) const {
  if (type < 0 || type > PREF_STORE_TYPE_MAX)
    return nullptr;
  return pref_stores_[type].store();
}

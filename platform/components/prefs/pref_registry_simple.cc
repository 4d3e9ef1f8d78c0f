/*
 * Turns typed defaults into base::Value and passes them to PrefRegistry::RegisterPreference(),
 * which does the checking and storing. Types that base::Value holds directly are wrapped as they
 * are, while paths, 64-bit integers, times and durations go through the prefs converters.
 * PrefService uses the same converters in its setters, so a default and a later write have the
 * same value type.
 */
#include "components/prefs/pref_registry_simple.h"

#include <utility>

#include "components/prefs/pref_value_util.h"

PrefRegistrySimple::PrefRegistrySimple() = default;
PrefRegistrySimple::~PrefRegistrySimple() = default;

void PrefRegistrySimple::RegisterBooleanPref(std::string_view path,
                                             bool default_value,
                                             uint32_t flags) {
  RegisterPreference(path, base::Value(default_value), flags);
}

void PrefRegistrySimple::RegisterIntegerPref(std::string_view path,
                                             int default_value,
                                             uint32_t flags) {
  RegisterPreference(path, base::Value(default_value), flags);
}

void PrefRegistrySimple::RegisterDoublePref(std::string_view path,
                                            double default_value,
                                            uint32_t flags) {
  // The parameter is a double, so a caller passing the literal 2 still registers 2.0 and fixes the
  // type as double, not integer.
  RegisterPreference(path, base::Value(default_value), flags);
}

void PrefRegistrySimple::RegisterStringPref(std::string_view path,
                                            std::string_view default_value,
                                            uint32_t flags) {
  RegisterPreference(path, base::Value(default_value), flags);
}

void PrefRegistrySimple::RegisterFilePathPref(
    std::string_view path,
    const base::FilePath& default_value,
    uint32_t flags) {
  RegisterPreference(path, prefs::FilePathToValue(default_value), flags);
}

void PrefRegistrySimple::RegisterListPref(std::string_view path,
                                          uint32_t flags) {
  // Builds an empty list rather than a none value, which RegisterPreference() would refuse for
  // lack of a type.
  RegisterPreference(path, base::Value(base::Value::Type::LIST), flags);
}

void PrefRegistrySimple::RegisterListPref(std::string_view path,
                                          base::Value::List default_value,
                                          uint32_t flags) {
  // base::Value::List is move-only, so the default has to be moved into the base::Value.
  RegisterPreference(path, base::Value(std::move(default_value)), flags);
}

void PrefRegistrySimple::RegisterDictionaryPref(std::string_view path,
                                                uint32_t flags) {
  RegisterPreference(path, base::Value(base::Value::Type::DICT), flags);
}

void PrefRegistrySimple::RegisterDictionaryPref(std::string_view path,
                                                base::Value::Dict default_value,
                                                uint32_t flags) {
  RegisterPreference(path, base::Value(std::move(default_value)), flags);
}

void PrefRegistrySimple::RegisterInt64Pref(std::string_view path,
                                           int64_t default_value,
                                           uint32_t flags) {
  // A base::Value integer is a 32-bit int, so 5000000000 would not fit. The registered type is
  // therefore that of the converter's result, and GetInteger() does not read such a preference.
  RegisterPreference(path, prefs::Int64ToValue(default_value), flags);
}

void PrefRegistrySimple::RegisterUint64Pref(std::string_view path,
                                            uint64_t default_value,
                                            uint32_t flags) {
  // Needs its own converter because values above 9223372036854775807 do not fit the signed one.
  RegisterPreference(path, prefs::Uint64ToValue(default_value), flags);
}

void PrefRegistrySimple::RegisterTimePref(std::string_view path,
                                          base::Time default_value,
                                          uint32_t flags) {
  RegisterPreference(path, prefs::TimeToValue(default_value), flags);
}

void PrefRegistrySimple::RegisterTimeDeltaPref(std::string_view path,
                                               base::TimeDelta default_value,
                                               uint32_t flags) {
  RegisterPreference(path, prefs::TimeDeltaToValue(default_value), flags);
}

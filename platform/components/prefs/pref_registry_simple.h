/*
 * Declares typed registration methods that share one shape: a name, a default value and optional
 * flags. The method chosen fixes the stored type of the preference, and with it which PrefService
 * getters and setters work on that name later. Registration has no return value, so a caller
 * learns of a refused call only from the log.
 */
#ifndef COMPONENTS_PREFS_PREF_REGISTRY_SIMPLE_H_
#define COMPONENTS_PREFS_PREF_REGISTRY_SIMPLE_H_

#include <stdint.h>

#include <string_view>

#include "base/files/file_path.h"
#include "base/time/time.h"
#include "base/values.h"
#include "components/prefs/pref_registry.h"

// The registry used by embedders: one Register...Pref() call per
// preference, each with its default value and flags.
//
// 64-bit integers, times and durations are stored as strings (see
// pref_value_util.h) and read back with PrefService::GetInt64() and
// friends; file paths are strings read with GetFilePath().
class PrefRegistrySimple : public PrefRegistry {
 public:
  PrefRegistrySimple();
  PrefRegistrySimple(const PrefRegistrySimple&) = delete;
  PrefRegistrySimple& operator=(const PrefRegistrySimple&) = delete;

  // Flags are PrefRegistrationFlags values joined with |. For example, LOSSY_PREF | PUBLIC is 256
  // + 512 = 768, which leaves the low byte free.
  void RegisterBooleanPref(std::string_view path,
                           bool default_value,
                           uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterIntegerPref(std::string_view path,
                           int default_value,
                           uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterDoublePref(std::string_view path,
                          double default_value,
                          uint32_t flags = NO_REGISTRATION_FLAGS);
  // The text is copied into a base::Value, so the view has to stay valid only during the call.
  void RegisterStringPref(std::string_view path,
                          std::string_view default_value,
                          uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterFilePathPref(std::string_view path,
                            const base::FilePath& default_value,
                            uint32_t flags = NO_REGISTRATION_FLAGS);
  // Without a default, the list or dictionary starts empty.
  void RegisterListPref(std::string_view path,
                        uint32_t flags = NO_REGISTRATION_FLAGS);
  // Takes the list by value, so pass a temporary or use std::move(); a moved list no longer holds
  // its items for the caller.
  void RegisterListPref(std::string_view path,
                        base::Value::List default_value,
                        uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterDictionaryPref(std::string_view path,
                              uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterDictionaryPref(std::string_view path,
                              base::Value::Dict default_value,
                              uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterInt64Pref(std::string_view path,
                         int64_t default_value,
                         uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterUint64Pref(std::string_view path,
                          uint64_t default_value,
                          uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterTimePref(std::string_view path,
                        base::Time default_value,
                        uint32_t flags = NO_REGISTRATION_FLAGS);
  void RegisterTimeDeltaPref(std::string_view path,
                             base::TimeDelta default_value,
                             uint32_t flags = NO_REGISTRATION_FLAGS);

 protected:
  // Protected because the object is reference-counted: it is deleted when the last scoped_refptr
  // lets go, so it cannot live on the stack or be deleted directly by a caller.
  ~PrefRegistrySimple() override;
};

#endif  // COMPONENTS_PREFS_PREF_REGISTRY_SIMPLE_H_

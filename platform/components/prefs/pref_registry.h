#ifndef COMPONENTS_PREFS_PREF_REGISTRY_H_
#define COMPONENTS_PREFS_PREF_REGISTRY_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/values.h"
#include "components/prefs/pref_value_map.h"

class DefaultPrefStore;
class PrefStore;

// The set of preferences a PrefService knows: for each name a default value
// (which also fixes the type) and registration flags. Register everything
// before handing the registry to PrefServiceFactory::Create().
class PrefRegistry : public base::RefCounted<PrefRegistry> {
 public:
  // The low byte is left to embedders' own flags.
  enum PrefRegistrationFlags : uint32_t {
    NO_REGISTRATION_FLAGS = 0,
    // Changes need not survive a crash; they are written together with the
    // next regular change or at commit time.
    LOSSY_PREF = 1 << 8,
    // Visible to code outside the component that registered it.
    PUBLIC = 1 << 9,
  };

  using const_iterator = PrefValueMap::const_iterator;

  PrefRegistry();
  PrefRegistry(const PrefRegistry&) = delete;
  PrefRegistry& operator=(const PrefRegistry&) = delete;

  // NO_REGISTRATION_FLAGS for unknown names.
  uint32_t GetRegistrationFlags(std::string_view pref_name) const;

  // The defaults as a store, the lowest layer of the service.
  scoped_refptr<PrefStore> defaults();

  // Iterates over the registered names and defaults, sorted by name.
  const_iterator begin() const;
  const_iterator end() const;

  // Changes the default of a registered preference; the type must stay the
  // same. Errors are logged and change nothing.
  void SetDefaultPrefValue(std::string_view pref_name, base::Value value);

 protected:
  friend class base::RefCounted<PrefRegistry>;
  virtual ~PrefRegistry();

  // Registers `path`. A name registered twice, or a null default, is
  // logged and ignored (the first registration stays).
  void RegisterPreference(std::string_view path,
                          base::Value default_value,
                          uint32_t flags);

  // Called after each successful registration.
  virtual void OnPrefRegistered(std::string_view path, uint32_t flags);

  scoped_refptr<DefaultPrefStore> defaults_;
  std::map<std::string, uint32_t, std::less<>> registration_flags_;
};

#endif  // COMPONENTS_PREFS_PREF_REGISTRY_H_

#ifndef COMPONENTS_PREFS_PREF_VALUE_MAP_H_
#define COMPONENTS_PREFS_PREF_VALUE_MAP_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"

// A flat map from preference name to value. Names are whole keys here: the
// dots in "a.b" carry no structure (AsDict() adds it).
class PrefValueMap {
 public:
  using Map = std::map<std::string, base::Value, std::less<>>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  PrefValueMap();
  PrefValueMap(const PrefValueMap&) = delete;
  PrefValueMap& operator=(const PrefValueMap&) = delete;
  ~PrefValueMap();

  // Points `*value` (when not null) at the stored value.
  bool GetValue(std::string_view key, const base::Value** value) const;
  bool GetValue(std::string_view key, base::Value** value);

  // Returns whether the map changed.
  bool SetValue(std::string_view key, base::Value value);
  bool RemoveValue(std::string_view key);

  void Clear();
  // Removes every key that starts with `prefix`.
  void ClearWithPrefix(std::string_view prefix);
  void Swap(PrefValueMap* other);

  iterator begin() { return prefs_.begin(); }
  iterator end() { return prefs_.end(); }
  const_iterator begin() const { return prefs_.begin(); }
  const_iterator end() const { return prefs_.end(); }
  bool empty() const { return prefs_.empty(); }
  size_t size() const { return prefs_.size(); }

  // Typed accessors; the getters fail when the key is missing or holds
  // another type.
  bool GetBoolean(std::string_view key, bool* value) const;
  void SetBoolean(std::string_view key, bool value);
  bool GetString(std::string_view key, std::string* value) const;
  void SetString(std::string_view key, std::string_view value);
  bool GetInteger(std::string_view key, int* value) const;
  void SetInteger(std::string_view key, int value);
  void SetDouble(std::string_view key, double value);

  // Keys present in only one of the maps or holding different values, in
  // sorted order.
  void GetDifferingKeys(const PrefValueMap* other,
                        std::vector<std::string>* differing_keys) const;

  // All entries as a nested dictionary. An entry whose name runs through a
  // non-dictionary entry ("a" = 1 and "a.b" = 2) cannot be expressed and is
  // left out.
  base::Value::Dict AsDict() const;

 private:
  Map prefs_;
};

#endif  // COMPONENTS_PREFS_PREF_VALUE_MAP_H_

/*
 * Keeps preference values in a sorted map under their full dotted names. The typed getters go
 * through GetValue() and add a type check, and the typed setters go through SetValue() and drop
 * its result. Pointers from GetValue() lead into the map, so they must not be used once the entry
 * is gone.
 */
#include "components/prefs/pref_value_map.h"

#include <utility>

#include "base/logging.h"

PrefValueMap::PrefValueMap() = default;
PrefValueMap::~PrefValueMap() = default;

bool PrefValueMap::GetValue(std::string_view key,
                            const base::Value** value) const {
  auto it = prefs_.find(key);
  if (it == prefs_.end())
    return false;
  if (value)
    *value = &it->second;
  return true;
}

// Gives write access to the stored value. An edit made through the pointer bypasses the comparison
// in SetValue(), so the caller must track the change itself.
bool PrefValueMap::GetValue(std::string_view key, base::Value** value) {
  auto it = prefs_.find(key);
  if (it == prefs_.end())
    return false;
  if (value)
    *value = &it->second;
  return true;
}

bool PrefValueMap::SetValue(std::string_view key, base::Value value) {
  auto it = prefs_.find(key);
  if (it != prefs_.end()) {
    // An equal value leaves the entry alone, and false tells the caller that there is nothing to
    // announce: 1 over 1 gives false, 2 over 1 gives true.
    if (it->second == value)
      return false;
    it->second = std::move(value);
    return true;
  }
  prefs_.emplace(std::string(key), std::move(value));
  return true;
}

bool PrefValueMap::RemoveValue(std::string_view key) {
  auto it = prefs_.find(key);
  if (it == prefs_.end())
    return false;
  prefs_.erase(it);
  return true;
}

void PrefValueMap::Clear() {
  prefs_.clear();
}

// Matches plain text, not whole path parts: "test.int" also removes "test.int64". Matching keys
// are neighbours in sorted order, so the loop can stop at the first other key.
void PrefValueMap::ClearWithPrefix(std::string_view prefix) {
  auto it = prefs_.lower_bound(prefix);
  while (it != prefs_.end() && std::string_view(it->first).starts_with(prefix))
    it = prefs_.erase(it);
}

void PrefValueMap::Swap(PrefValueMap* other) {
  prefs_.swap(other->prefs_);
}

bool PrefValueMap::GetBoolean(std::string_view key, bool* value) const {
  const base::Value* stored = nullptr;
  if (!GetValue(key, &stored) || !stored->is_bool())
    return false;
  if (value)
    *value = stored->GetBool();
  return true;
}

void PrefValueMap::SetBoolean(std::string_view key, bool value) {
  SetValue(key, base::Value(value));
}

bool PrefValueMap::GetString(std::string_view key, std::string* value) const {
  const base::Value* stored = nullptr;
  if (!GetValue(key, &stored) || !stored->is_string())
    return false;
  if (value)
    *value = stored->GetString();
  return true;
}

void PrefValueMap::SetString(std::string_view key, std::string_view value) {
  SetValue(key, base::Value(value));
}

// Nothing is converted: a stored 3.0 is a double and gives false. On failure `*value` is left as
// it was.
bool PrefValueMap::GetInteger(std::string_view key, int* value) const {
  const base::Value* stored = nullptr;
  if (!GetValue(key, &stored) || !stored->is_int())
    return false;
  if (value)
    *value = stored->GetInt();
  return true;
}

void PrefValueMap::SetInteger(std::string_view key, int value) {
  SetValue(key, base::Value(value));
}

void PrefValueMap::SetDouble(std::string_view key, double value) {
  SetValue(key, base::Value(value));
}

void PrefValueMap::GetDifferingKeys(
    const PrefValueMap* other,
    std::vector<std::string>* differing_keys) const {
  differing_keys->clear();
  // Both maps are sorted, so one merge-like pass finds every difference.
  auto mine = prefs_.begin();
  auto theirs = other->prefs_.begin();
  // With keys a, c here and b, c in the other map, a and b are reported, and c only if its values
  // differ.
  while (mine != prefs_.end() || theirs != other->prefs_.end()) {
    if (theirs == other->prefs_.end() ||
        (mine != prefs_.end() && mine->first < theirs->first)) {
      differing_keys->push_back(mine->first);
      ++mine;
    } else if (mine == prefs_.end() || theirs->first < mine->first) {
      differing_keys->push_back(theirs->first);
      ++theirs;
    } else {
      if (mine->second != theirs->second)
        differing_keys->push_back(mine->first);
      ++mine;
      ++theirs;
    }
  }
}

base::Value::Dict PrefValueMap::AsDict() const {
  base::Value::Dict dict;
  for (const auto& [key, value] : prefs_) {
    // Fails when a shorter name already holds something other than a dictionary. With "a" = 1 and
    // "a.b" = 2, "a" sorts first and stays, and "a.b" is left out.
    if (!dict.SetByDottedPath(key, value.Clone()))
      LOG(WARNING) << "Preference \"" << key << "\" conflicts with another one";
  }
  return dict;
}

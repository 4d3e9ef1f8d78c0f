#include "blink/renderer/core/css/inserted_style_sheets.h"

#include <algorithm>
#include <atomic>

namespace blink {

std::string InsertedStyleSheets::Insert(std::string text, bool user) {
  // Keys are unique in the process, so a key of one document never
  // removes a sheet of the next one.
  static std::atomic<uint64_t> next_key{1};
  std::string key = "kestrune-inserted-" + std::to_string(next_key++);
  sheets_.push_back({key, std::move(text), user});
  return key;
}

bool InsertedStyleSheets::Remove(const std::string& key, bool user) {
  auto it = std::find_if(sheets_.begin(), sheets_.end(), [&](const Sheet& s) {
    return s.key == key && s.user == user;
  });
  if (it == sheets_.end()) return false;
  sheets_.erase(it);
  return true;
}

std::vector<const InsertedStyleSheets::Sheet*> InsertedStyleSheets::OfOrigin(
    bool user) const {
  std::vector<const Sheet*> out;
  for (const Sheet& sheet : sheets_)
    if (sheet.user == user) out.push_back(&sheet);
  return out;
}

}  // namespace blink

#include "blink/renderer/core/layout/property_names.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

namespace blink {

uint32_t InternPropertyName(const char* name) {
  // Most names are literals of the code that asks: their address finds
  // them without hashing (the text still checked, as a temporary buffer
  // may hold another name at the same address later).
  struct Recent {
    const char* address = nullptr;
    const std::string* text = nullptr;
    uint32_t id = 0;
  };
  thread_local Recent recent[512];
  const uintptr_t address = reinterpret_cast<uintptr_t>(name);
  Recent& slot = recent[(address ^ (address >> 9)) % std::size(recent)];
  if (slot.address == name && name && !std::strcmp(name, slot.text->c_str()))
    return slot.id;
  // The names stay for the thread's life: a few hundred for real pages
  // (custom properties included), bounded against those that make up
  // names without end.
  thread_local std::deque<std::string> names;
  thread_local std::unordered_map<std::string_view, uint32_t> ids;
  std::string_view view(name ? name : "");
  auto it = ids.find(view);
  if (it == ids.end()) {
    if (names.size() >= kMaxPropertyNames) return 0;
    names.emplace_back(view);
    it = ids.emplace(names.back(), static_cast<uint32_t>(names.size())).first;
  }
  if (name) slot = {name, &names[it->second - 1], it->second};
  return it->second;
}

}  // namespace blink

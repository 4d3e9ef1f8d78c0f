#include "blink/renderer/core/layout/property_names.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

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
  // names without end. An open table at most half full, its hash made in
  // the same pass that finds the name's end (this runs for every read of
  // a style property).
  struct Entry {
    uint32_t hash = 0;
    uint32_t id = 0;
  };
  static constexpr size_t kSlots = 2 * kMaxPropertyNames;
  static_assert((kSlots & (kSlots - 1)) == 0);
  thread_local std::deque<std::string> names;
  thread_local std::unique_ptr<Entry[]> table;
  if (!table) table.reset(new Entry[kSlots]());
  const char* text = name ? name : "";
  uint64_t hash = 0xcbf29ce484222325ull;
  const char* end = text;
  for (; *end; ++end)
    hash = (hash ^ static_cast<unsigned char>(*end)) * 0x100000001b3ull;
  const std::string_view view(text, static_cast<size_t>(end - text));
  const uint32_t short_hash = static_cast<uint32_t>(hash ^ (hash >> 32));
  uint32_t id = 0;
  for (size_t i = short_hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    Entry& entry = table[i];
    if (!entry.id) {
      if (names.size() >= kMaxPropertyNames) return 0;
      names.emplace_back(view);
      entry = {short_hash, static_cast<uint32_t>(names.size())};
      id = entry.id;
      break;
    }
    if (entry.hash == short_hash && names[entry.id - 1] == view) {
      id = entry.id;
      break;
    }
  }
  if (name) slot = {name, &names[id - 1], id};
  return id;
}

}  // namespace blink

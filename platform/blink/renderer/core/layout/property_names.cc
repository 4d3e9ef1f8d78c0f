#include "blink/renderer/core/layout/property_names.h"

#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace blink {

namespace {

// The names stay for the thread's life: a few hundred for real pages
// (custom properties included), bounded against those that make up names
// without end. An open table at most half full.
std::deque<std::string>& Names() {
  thread_local std::deque<std::string> names;
  return names;
}

uint64_t Load(const char* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

uint32_t Hash(std::string_view text) {
  const size_t n = text.size();
  uint64_t h = n * 0x9E3779B97F4A7C15ull;
  if (n >= 8) {
    // The first and last eight bytes tell most names apart.
    h ^= Load(text.data(), 8);
    h *= 0xC2B2AE3D27D4EB4Full;
    h ^= Load(text.data() + n - 8, 8);
  } else {
    h ^= Load(text.data(), n);
  }
  h *= 0xC2B2AE3D27D4EB4Full;
  return static_cast<uint32_t>(h ^ (h >> 29));
}

}  // namespace

uint32_t InternPropertyName(std::string_view text) {
  struct Entry {
    uint32_t hash = 0;
    uint32_t id = 0;
  };
  static constexpr size_t kSlots = 2 * kMaxPropertyNames;
  static_assert((kSlots & (kSlots - 1)) == 0);
  thread_local std::unique_ptr<Entry[]> table;
  if (!table) table.reset(new Entry[kSlots]());
  std::deque<std::string>& names = Names();
  const uint32_t hash = Hash(text);
  for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    Entry& entry = table[i];
    if (!entry.id) {
      if (names.size() >= kMaxPropertyNames) return 0;
      names.emplace_back(text);
      entry = {hash, static_cast<uint32_t>(names.size())};
      return entry.id;
    }
    if (entry.hash == hash && names[entry.id - 1] == text) return entry.id;
  }
}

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
  const uint32_t id = InternPropertyName(std::string_view(name ? name : ""));
  if (name && id) slot = {name, &Names()[id - 1], id};
  return id;
}

}  // namespace blink

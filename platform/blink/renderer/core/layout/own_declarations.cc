#include "blink/renderer/core/layout/own_declarations.h"

#include <algorithm>

#include "blink/renderer/core/layout/property_names.h"

namespace blink {

namespace {

// The engine keeps a style's declarations private and offers only a
// lookup by name; reading them in one pass needs the map itself. An
// explicit instantiation may name a private member: it hands out a
// pointer to it.
using Properties = litehtml::props_map litehtml::style::*;

struct PropertiesTag {
  friend Properties PropertiesOf(PropertiesTag);
};

template <Properties member>
struct PropertiesAccess {
  friend Properties PropertiesOf(PropertiesTag) { return member; }
};

template struct PropertiesAccess<&litehtml::style::m_properties>;

}  // namespace

void OwnDeclarations::Build(const litehtml::style& style, uint64_t serial) {
  epoch_ = StyleReadCache::epoch();
  serial_ = serial;
  values_.clear();
  for (uint64_t& word : filter_) word = 0;
  const litehtml::props_map& properties = style.*PropertiesOf(PropertiesTag{});
  values_.reserve(properties.size());
  for (const auto& [name, value] : properties) {
    // Names without a number are never asked for by number.
    if (const uint32_t id = InternPropertyName(std::string_view(name))) {
      values_.emplace_back(id, value.m_value.c_str());
      filter_[(id >> 6) & 3] |= uint64_t{1} << (id & 63);
    }
  }
  std::sort(values_.begin(), values_.end());
}

}  // namespace blink

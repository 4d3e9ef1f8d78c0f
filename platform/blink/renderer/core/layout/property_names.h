#ifndef BLINK_RENDERER_CORE_LAYOUT_PROPERTY_NAMES_H_
#define BLINK_RENDERER_CORE_LAYOUT_PROPERTY_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace blink {

// A small number per distinct property name of this thread, so that sets
// of names compare as numbers; 0 for names beyond the first
// kMaxPropertyNames, which get none.
inline constexpr size_t kMaxPropertyNames = 4096;
uint32_t InternPropertyName(const char* name);
// The same for a name held anywhere (not remembered by its address: for
// names in buffers that come and go).
uint32_t InternPropertyName(std::string_view name);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PROPERTY_NAMES_H_

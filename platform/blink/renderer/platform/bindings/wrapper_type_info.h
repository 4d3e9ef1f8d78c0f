#ifndef BLINK_RENDERER_PLATFORM_BINDINGS_WRAPPER_TYPE_INFO_H_
#define BLINK_RENDERER_PLATFORM_BINDINGS_WRAPPER_TYPE_INFO_H_

#include <cstdint>

#include "v8.h"

namespace blink {

// Marks wrappers made by these bindings in their type field, so the
// collector's tracer tells them from other embedders' wrapped objects.
inline constexpr uint16_t kBlinkWrapperMarker = 0xB1C0;

// Internal fields of every wrapper.
enum WrapperFields : int {
  kWrapperTypeInfoField = 0,
  kWrapperObjectField = 1,
  kWrapperFieldCount = 2,
};

// Describes one interface; one static instance per interface, written by
// the bindings generator. Its address identifies the interface.
struct WrapperTypeInfo {
  using InstallFunction = void (*)(v8::Isolate*,
                                   v8::Local<v8::FunctionTemplate>);
  uint16_t marker;
  // Dense index of the interface, for per-isolate template caches.
  uint16_t index;
  const char* interface_name;
  const WrapperTypeInfo* parent;
  // Adds the interface's own members to its function template.
  InstallFunction install;
  // Whether script may call the interface as a constructor.
  bool has_constructor;

  bool IsSubclassOf(const WrapperTypeInfo* other) const {
    for (const WrapperTypeInfo* info = this; info; info = info->parent) {
      if (info == other)
        return true;
    }
    return false;
  }
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_BINDINGS_WRAPPER_TYPE_INFO_H_

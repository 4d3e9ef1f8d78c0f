#ifndef GIN_PUBLIC_GIN_EMBEDDERS_H_
#define GIN_PUBLIC_GIN_EMBEDDERS_H_

#include <stdint.h>

namespace gin {

// Identifies the owner of an isolate data slot and of the type-info record
// in internal field 0 of a wrapper.
enum GinEmbedder : uint16_t {
  kEmbedderNativeGin,
};

}  // namespace gin

#endif  // GIN_PUBLIC_GIN_EMBEDDERS_H_

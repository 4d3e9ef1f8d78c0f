#ifndef GIN_PUBLIC_WRAPPER_INFO_H_
#define GIN_PUBLIC_WRAPPER_INFO_H_

#include "gin/public/gin_embedders.h"

namespace gin {

// Internal fields of a wrapper made by gin::Wrappable.
enum InternalFields {
  kWrapperInfoIndex,
  kEncodedValueIndex,
  kNumberOfInternalFields,
};

// The type-info record of a wrappable class: one static instance per class.
// Only its address matters; it keys the per-isolate templates and is stored
// in internal field 0 of every wrapper of the class.
struct WrapperInfo {
  GinEmbedder embedder = kEmbedderNativeGin;
};

}  // namespace gin

#endif  // GIN_PUBLIC_WRAPPER_INFO_H_

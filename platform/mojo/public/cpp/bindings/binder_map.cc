/*
 * Keeps the defaulted constructor and destructor of BinderMap out of line.
 */
#include "mojo/public/cpp/bindings/binder_map.h"

namespace mojo {

BinderMap::BinderMap() = default;
BinderMap::~BinderMap() = default;

}  // namespace mojo

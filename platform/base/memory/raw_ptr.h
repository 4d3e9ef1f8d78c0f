#ifndef BASE_MEMORY_RAW_PTR_H_
#define BASE_MEMORY_RAW_PTR_H_

namespace base {

// Marks a non-owning pointer member. No checking is attached to it; the
// spelling only documents that the pointee is owned elsewhere.
template <typename T>
using raw_ptr = T*;

}  // namespace base

using base::raw_ptr;

#endif  // BASE_MEMORY_RAW_PTR_H_

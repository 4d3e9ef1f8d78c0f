/*
 * Implements weak references through a shared, ref-counted validity flag. The owner hands out
 * references that hold the same flag, and clearing it on invalidation or destruction makes them
 * all report invalid at once. The flag outlives the owner for as long as a reference holds it.
 */
#include "base/memory/weak_ptr.h"

#include <utility>

namespace base::internal {

// Release pairs with the acquire in IsValid(): a thread that reads false also sees writes made
// before the invalidation.
void WeakReference::Flag::Invalidate() {
  is_valid_.store(false, std::memory_order_release);
}

bool WeakReference::Flag::IsValid() const {
  return is_valid_.load(std::memory_order_acquire);
}

bool WeakReference::Flag::MaybeValid() const {
  // Relaxed gives no ordering with other memory, so the result is only a hint.
  return is_valid_.load(std::memory_order_relaxed);
}

WeakReference::WeakReference() = default;
WeakReference::WeakReference(const scoped_refptr<Flag>& flag) : flag_(flag) {}
WeakReference::~WeakReference() = default;
WeakReference::WeakReference(const WeakReference& other) = default;
WeakReference& WeakReference::operator=(const WeakReference& other) = default;
WeakReference::WeakReference(WeakReference&& other) noexcept = default;
WeakReference& WeakReference::operator=(WeakReference&& other) noexcept =
    default;

void WeakReference::Reset() {
  flag_ = nullptr;
}

bool WeakReference::IsValid() const {
  return flag_ && flag_->IsValid();
}

bool WeakReference::MaybeValid() const {
  return flag_ && flag_->MaybeValid();
}

WeakReferenceOwner::WeakReferenceOwner() = default;

WeakReferenceOwner::~WeakReferenceOwner() {
  if (flag_)
    flag_->Invalidate();
}

WeakReference WeakReferenceOwner::GetRef() const {
  // A fresh flag after each invalidation keeps the old pointers dead while
  // new ones work.
  if (!flag_ || !flag_->IsValid())
    flag_ = MakeRefCounted<WeakReference::Flag>();
  return WeakReference(flag_);
}

bool WeakReferenceOwner::HasRefs() const {
  // A count of one means that only the owner holds the flag.
  return flag_ && flag_->IsValid() && !flag_->HasOneRef();
}

void WeakReferenceOwner::Invalidate() {
  if (flag_) {
    flag_->Invalidate();
    flag_ = nullptr;
  }
}

}  // namespace base::internal

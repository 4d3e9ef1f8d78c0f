#ifndef BASE_MEMORY_WEAK_PTR_H_
#define BASE_MEMORY_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"

// Weak pointers let an object hand out references that turn null when the
// object goes away (or explicitly invalidates them):
//
//   class Controller {
//    public:
//     void SpawnWorker() { Worker::Start(weak_factory_.GetWeakPtr()); }
//     void WorkComplete(const Result& result);
//    private:
//     // Last member, so it is destroyed (and invalidates) first.
//     base::WeakPtrFactory<Controller> weak_factory_{this};
//   };
//
// The validity flag is shared and atomic, so WeakPtrs may be copied and
// passed between threads. Only dereference, and invalidate, on the sequence
// that owns the object: a WeakPtr checked on another thread can go stale
// right after the check.

namespace base {

template <typename T>
class WeakPtr;

namespace internal {

class WeakReference {
 public:
  // Shared between the owner and all the references it handed out.
  class Flag : public RefCountedThreadSafe<Flag> {
   public:
    Flag() = default;

    void Invalidate();
    bool IsValid() const;
    bool MaybeValid() const;

   private:
    friend class RefCountedThreadSafe<Flag>;
    ~Flag() = default;

    std::atomic<bool> is_valid_{true};
  };

  WeakReference();
  explicit WeakReference(const scoped_refptr<Flag>& flag);
  ~WeakReference();
  WeakReference(const WeakReference& other);
  WeakReference& operator=(const WeakReference& other);
  WeakReference(WeakReference&& other) noexcept;
  WeakReference& operator=(WeakReference&& other) noexcept;

  void Reset();
  bool IsValid() const;
  bool MaybeValid() const;

 private:
  scoped_refptr<const Flag> flag_;
};

class WeakReferenceOwner {
 public:
  WeakReferenceOwner();
  ~WeakReferenceOwner();
  WeakReferenceOwner(const WeakReferenceOwner&) = delete;
  WeakReferenceOwner& operator=(const WeakReferenceOwner&) = delete;

  WeakReference GetRef() const;
  bool HasRefs() const;
  // Invalidates every reference handed out so far; later GetRef() calls
  // return valid references again.
  void Invalidate();

 private:
  mutable scoped_refptr<WeakReference::Flag> flag_;
};

}  // namespace internal

template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}

  WeakPtr(const WeakPtr& other) = default;
  WeakPtr& operator=(const WeakPtr& other) = default;
  // A moved-from pointer is null, not "invalidated".
  WeakPtr(WeakPtr&& other) noexcept
      : ref_(std::move(other.ref_)), ptr_(std::exchange(other.ptr_, nullptr)) {}
  WeakPtr& operator=(WeakPtr&& other) noexcept {
    ref_ = std::move(other.ref_);
    ptr_ = std::exchange(other.ptr_, nullptr);
    return *this;
  }

  // Allows WeakPtr<Derived> -> WeakPtr<Base>.
  template <typename U>
  requires std::is_convertible_v<U*, T*> WeakPtr(const WeakPtr<U>& other)
      : ref_(other.ref_), ptr_(other.ptr_) {}
  template <typename U>
  requires std::is_convertible_v<U*, T*> WeakPtr(WeakPtr<U>&& other)
  noexcept : ref_(std::move(other.ref_)), ptr_(other.ptr_) {
    other.ptr_ = nullptr;
  }

  // Null once the object was invalidated.
  T* get() const { return ref_.IsValid() ? ptr_ : nullptr; }

  T& operator*() const {
    CHECK(ref_.IsValid()) << "dereferencing an invalid WeakPtr";
    return *get();
  }
  T* operator->() const {
    CHECK(ref_.IsValid()) << "dereferencing an invalid WeakPtr";
    return get();
  }

  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    ref_.Reset();
    ptr_ = nullptr;
  }

  // False means the pointer is certainly invalid. True means it may still be
  // valid; that answer is only definite on the owning sequence. Safe to ask
  // from any thread.
  bool MaybeValid() const { return ptr_ && ref_.MaybeValid(); }

  // True when this pointed at an object that has since been invalidated, as
  // opposed to having been null from the start.
  bool WasInvalidated() const { return ptr_ && !ref_.IsValid(); }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;
  template <typename U>
  friend class SupportsWeakPtr;

  WeakPtr(internal::WeakReference&& ref, T* ptr)
      : ref_(std::move(ref)), ptr_(ptr) {}

  internal::WeakReference ref_;
  T* ptr_ = nullptr;
};

template <class T, class U>
bool operator==(const WeakPtr<T>& a, const WeakPtr<U>& b) {
  return a.get() == b.get();
}
template <class T>
bool operator==(const WeakPtr<T>& a, std::nullptr_t) {
  return a.get() == nullptr;
}

// Hands out WeakPtrs to one object. Declare it as the last member of the
// owner so that it invalidates the pointers before the other members go.
template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() = default;  // The owner's destructor invalidates.

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(owner_.GetRef(), ptr_); }

  // Invalidates all outstanding pointers; new ones can be handed out after.
  void InvalidateWeakPtrs() { owner_.Invalidate(); }

  bool HasWeakPtrs() const { return owner_.HasRefs(); }

 private:
  internal::WeakReferenceOwner owner_;
  T* ptr_;
};

// Mix-in for classes that hand out WeakPtrs to themselves. Prefer a
// WeakPtrFactory member: it invalidates before the other members are
// destroyed, while this base is destroyed after them.
template <class T>
class SupportsWeakPtr {
 public:
  SupportsWeakPtr() = default;
  SupportsWeakPtr(const SupportsWeakPtr&) = delete;
  SupportsWeakPtr& operator=(const SupportsWeakPtr&) = delete;

  WeakPtr<T> AsWeakPtr() {
    return WeakPtr<T>(owner_.GetRef(), static_cast<T*>(this));
  }

 protected:
  ~SupportsWeakPtr() = default;
  void InvalidateWeakPtrs() { owner_.Invalidate(); }
  bool HasWeakPtrs() const { return owner_.HasRefs(); }

 private:
  internal::WeakReferenceOwner owner_;
};

}  // namespace base

#endif  // BASE_MEMORY_WEAK_PTR_H_

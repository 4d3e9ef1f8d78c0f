#ifndef BASE_MEMORY_SCOPED_REFPTR_H_
#define BASE_MEMORY_SCOPED_REFPTR_H_

#include <cstddef>
#include <functional>
#include <ostream>
#include <type_traits>
#include <utility>

template <class T>
class scoped_refptr;

namespace base {

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args);

// Takes a reference on an object that is already owned elsewhere (or has a
// zero count and is being adopted here).
template <typename T>
scoped_refptr<T> WrapRefCounted(T* t);

}  // namespace base

// Owning smart pointer for any type with AddRef()/Release() (normally one
// derived from base::RefCounted or base::RefCountedThreadSafe). Copies share
// ownership; the object goes away when the last reference is released.
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  constexpr scoped_refptr() = default;
  constexpr scoped_refptr(std::nullptr_t) {}

  // Takes a new reference on `p` (which may be null).
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_)
      AddRefInternal(ptr_);
  }

  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}

  template <typename U>
  requires std::is_convertible_v<U*, T*> scoped_refptr(
      const scoped_refptr<U>& r)
      : scoped_refptr(r.get()) {}

  scoped_refptr(scoped_refptr&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }

  template <typename U>
  requires std::is_convertible_v<U*, T*> scoped_refptr(scoped_refptr<U>&& r)
  noexcept : ptr_(r.release()) {}

  ~scoped_refptr() {
    if (ptr_)
      ReleaseInternal(ptr_);
  }

  scoped_refptr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  scoped_refptr& operator=(T* p) { return *this = scoped_refptr(p); }

  // Copy-and-swap makes self-assignment and cycles through the pointee safe.
  scoped_refptr& operator=(scoped_refptr r) noexcept {
    swap(r);
    return *this;
  }

  // Drops the reference, leaving this null.
  void reset() { scoped_refptr().swap(*this); }

  // Gives up the reference without releasing it; the caller owns it now.
  [[nodiscard]] T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  void swap(scoped_refptr& r) noexcept { std::swap(ptr_, r.ptr_); }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  template <typename U>
  bool operator==(const scoped_refptr<U>& rhs) const {
    return ptr_ == rhs.get();
  }
  bool operator==(std::nullptr_t) const { return !ptr_; }
  template <typename U>
  bool operator==(const U* rhs) const {
    return ptr_ == rhs;
  }
  template <typename U>
  bool operator<(const scoped_refptr<U>& rhs) const {
    return std::less<const void*>()(ptr_, rhs.get());
  }

 private:
  template <typename U>
  friend class scoped_refptr;

  // Class members so that the pointee only has to be complete where a
  // reference is actually taken or dropped.
  static void AddRefInternal(T* p) { p->AddRef(); }
  static void ReleaseInternal(T* p) { p->Release(); }

  T* ptr_ = nullptr;
};

template <typename T>
void swap(scoped_refptr<T>& a, scoped_refptr<T>& b) noexcept {
  a.swap(b);
}

template <typename T>
std::ostream& operator<<(std::ostream& out, const scoped_refptr<T>& p) {
  return out << static_cast<const void*>(p.get());
}

template <typename T>
struct std::hash<scoped_refptr<T>> {
  size_t operator()(const scoped_refptr<T>& p) const {
    return std::hash<T*>()(p.get());
  }
};

namespace base {

// The pointer itself lives at global scope; this spelling is also accepted.
using ::scoped_refptr;

template <typename T, typename... Args>
scoped_refptr<T> MakeRefCounted(Args&&... args) {
  return scoped_refptr<T>(new T(std::forward<Args>(args)...));
}

template <typename T>
scoped_refptr<T> WrapRefCounted(T* t) {
  return scoped_refptr<T>(t);
}

}  // namespace base

#endif  // BASE_MEMORY_SCOPED_REFPTR_H_

#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

// The in-message layout of structs, arrays, strings and handles.
//
// Every struct starts with a StructHeader (total size in bytes, version),
// fields follow packed in declaration order, and the struct's size is a
// multiple of 8. A reference to another object (string, array, struct) is
// a Pointer: a 64-bit offset from the field's own address to the object,
// 0 meaning null; referenced objects start 8-byte aligned, after the struct
// that refers to them. An array starts with an ArrayHeader (size in bytes
// including the header, element count); a string is an array of UTF-8
// bytes. A handle is a 32-bit index into the message's handle list, with
// kEncodedInvalidHandleValue for "no handle"; an interface endpoint (a
// pending remote) is a handle index followed by a 32-bit version. An
// associated interface end is its 32-bit interface id on the message's pipe
// (see multiplex_router.h), followed by the version for a remote.
//
// The *_Data types below are those layouts; wire structs of interfaces are
// written the same way, with static_asserts on their sizes and offsets.

namespace mojo {
namespace internal {

struct StructHeader {
  uint32_t num_bytes;
  uint32_t version;
};
static_assert(sizeof(StructHeader) == 8);

struct ArrayHeader {
  uint32_t num_bytes;
  uint32_t num_elements;
};
static_assert(sizeof(ArrayHeader) == 8);

template <typename T>
struct Pointer {
  uint64_t offset = 0;

  // Points this field at `target`, which must lie after it in the same
  // buffer (or be null).
  void Set(T* target) {
    offset = target ? static_cast<uint64_t>(reinterpret_cast<char*>(target) -
                                            reinterpret_cast<char*>(this))
                    : 0;
  }
  // Only after validation has checked the offset.
  const T* Get() const {
    return offset ? reinterpret_cast<const T*>(
                        reinterpret_cast<const char*>(this) + offset)
                  : nullptr;
  }
  T* Get() {
    return offset ? reinterpret_cast<T*>(reinterpret_cast<char*>(this) + offset)
                  : nullptr;
  }
  bool is_null() const { return offset == 0; }
};
static_assert(sizeof(Pointer<char>) == 8);

inline constexpr uint32_t kEncodedInvalidHandleValue = 0xFFFFFFFF;

struct Handle_Data {
  uint32_t value = kEncodedInvalidHandleValue;
  bool is_valid() const { return value != kEncodedInvalidHandleValue; }
};
static_assert(sizeof(Handle_Data) == 4);

struct Interface_Data {
  Handle_Data handle;
  uint32_t version = 0;
};
static_assert(sizeof(Interface_Data) == 8);

// An associated interface end (a pending associated receiver): its
// interface id on the pipe the message travels on, kEncodedInvalidHandleValue
// for none.
struct AssociatedEndpointHandle_Data {
  uint32_t value = kEncodedInvalidHandleValue;
  bool is_valid() const { return value != kEncodedInvalidHandleValue; }
};
static_assert(sizeof(AssociatedEndpointHandle_Data) == 4);

// A pending associated remote: the end's interface id and the version.
struct AssociatedInterface_Data {
  AssociatedEndpointHandle_Data handle;
  uint32_t version = 0;
};
static_assert(sizeof(AssociatedInterface_Data) == 8);

template <typename T>
struct IsPointer : std::false_type {};
template <typename T>
struct IsPointer<Pointer<T>> : std::true_type {
  using Target = T;
};

template <typename E>
struct Array_Data {
  static_assert(!std::is_same_v<E, bool>,
                "bool arrays are bit-packed on the wire and not supported");
  using Element = E;

  ArrayHeader header;

  uint32_t size() const { return header.num_elements; }
  // The elements follow the header in the message's buffer, beyond this
  // object as the compiler sees it; the address is computed as an integer
  // so bounds checks do not take it for an overflow.
  E* storage() {
    return reinterpret_cast<E*>(reinterpret_cast<uintptr_t>(this) +
                                sizeof(ArrayHeader));
  }
  const E* storage() const {
    return reinterpret_cast<const E*>(reinterpret_cast<uintptr_t>(this) +
                                      sizeof(ArrayHeader));
  }
  E& at(size_t i) { return storage()[i]; }
  const E& at(size_t i) const { return storage()[i]; }
};

using String_Data = Array_Data<char>;

template <typename T>
struct IsArrayData : std::false_type {};
template <typename E>
struct IsArrayData<Array_Data<E>> : std::true_type {};

inline constexpr size_t Align8(size_t size) {
  return (size + 7) & ~size_t{7};
}

inline bool IsAligned8(const void* ptr) {
  return (reinterpret_cast<uintptr_t>(ptr) & 7) == 0;
}

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_BINDINGS_INTERNAL_H_

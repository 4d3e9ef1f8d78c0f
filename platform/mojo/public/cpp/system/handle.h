#ifndef MOJO_PUBLIC_CPP_SYSTEM_HANDLE_H_
#define MOJO_PUBLIC_CPP_SYSTEM_HANDLE_H_

#include <stdint.h>

#include <type_traits>
#include <utility>

#include "mojo/public/c/system/types.h"

// Handles of the messaging layer. Underneath every handle is one file
// descriptor: a message pipe end is a SOCK_SEQPACKET socket, a data pipe end
// is one end of a non-blocking pipe, a wrapped platform file is the file's
// descriptor. Passing a handle in a message hands the descriptor over
// (SCM_RIGHTS) and closes the local copy.

namespace mojo {

using MojoHandle = int;
inline constexpr MojoHandle kInvalidHandleValue = -1;

// What a handle can do now (satisfied) and could still do later
// (satisfiable).
struct HandleSignalsState : MojoHandleSignalsState {
  HandleSignalsState() : MojoHandleSignalsState{0, 0} {}
  HandleSignalsState(MojoHandleSignals satisfied, MojoHandleSignals satisfiable)
      : MojoHandleSignalsState{satisfied, satisfiable} {}

  bool satisfies_any(MojoHandleSignals signals) const {
    return !!(satisfied_signals & signals);
  }
  bool can_satisfy_any(MojoHandleSignals signals) const {
    return !!(satisfiable_signals & signals);
  }
  bool readable() const { return satisfies_any(MOJO_HANDLE_SIGNAL_READABLE); }
  bool writable() const { return satisfies_any(MOJO_HANDLE_SIGNAL_WRITABLE); }
  bool peer_closed() const {
    return satisfies_any(MOJO_HANDLE_SIGNAL_PEER_CLOSED);
  }
  bool never_readable() const {
    return !can_satisfy_any(MOJO_HANDLE_SIGNAL_READABLE);
  }
  bool never_writable() const {
    return !can_satisfy_any(MOJO_HANDLE_SIGNAL_WRITABLE);
  }
};

// An unowned handle value. Copyable; closing is explicit (Close()) or done
// by a ScopedHandleBase.
class Handle {
 public:
  Handle() = default;
  explicit Handle(MojoHandle value) : value_(value) {}

  bool is_valid() const { return value_ != kInvalidHandleValue; }
  explicit operator bool() const { return is_valid(); }

  const Handle& get() const { return *this; }
  MojoHandle value() const { return value_; }
  MojoHandle* mutable_value() { return &value_; }
  void set_value(MojoHandle value) { value_ = value; }

  // Closes the descriptor; the value becomes invalid.
  void Close();

  // Polls the descriptor without blocking.
  HandleSignalsState QuerySignalsState() const;

  friend bool operator==(const Handle& a, const Handle& b) {
    return a.value_ == b.value_;
  }
  friend bool operator<(const Handle& a, const Handle& b) {
    return a.value_ < b.value_;
  }

 private:
  MojoHandle value_ = kInvalidHandleValue;
};

// Owns a handle and closes it on destruction. Typed handles convert to and
// from the generic ScopedHandle by moving (From()).
template <class HandleType>
class ScopedHandleBase {
 public:
  using HandleTypeT = HandleType;

  ScopedHandleBase() = default;
  explicit ScopedHandleBase(HandleType handle) : handle_(handle) {}
  ~ScopedHandleBase() { CloseIfNecessary(); }

  ScopedHandleBase(const ScopedHandleBase&) = delete;
  ScopedHandleBase& operator=(const ScopedHandleBase&) = delete;
  ScopedHandleBase(ScopedHandleBase&& other) noexcept
      : handle_(other.release()) {}
  ScopedHandleBase& operator=(ScopedHandleBase&& other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }

  // Takes over a handle of a compatible type, e.g. a ScopedHandle into a
  // ScopedMessagePipeHandle.
  template <class PassedHandleType>
  static ScopedHandleBase From(ScopedHandleBase<PassedHandleType> other) {
    static_assert(sizeof(PassedHandleType) == sizeof(HandleType),
                  "handle types must be layout-compatible");
    return ScopedHandleBase(HandleType(other.release().value()));
  }

  const HandleType& get() const { return handle_; }
  const HandleType* operator->() const { return &handle_; }
  HandleType* mutable_get() { return &handle_; }

  [[nodiscard]] HandleType release() {
    HandleType handle = handle_;
    handle_ = HandleType();
    return handle;
  }

  void reset(HandleType handle = HandleType()) {
    if (handle.value() == handle_.value())
      return;
    CloseIfNecessary();
    handle_ = handle;
  }

  bool is_valid() const { return handle_.is_valid(); }
  explicit operator bool() const { return is_valid(); }

  friend bool operator==(const ScopedHandleBase& a, const ScopedHandleBase& b) {
    return a.handle_.value() == b.handle_.value();
  }

 private:
  void CloseIfNecessary() {
    if (handle_.is_valid())
      handle_.Close();
  }

  HandleType handle_;
};

using ScopedHandle = ScopedHandleBase<Handle>;

template <typename HandleType>
ScopedHandleBase<HandleType> MakeScopedHandle(HandleType handle) {
  return ScopedHandleBase<HandleType>(handle);
}

static_assert(sizeof(ScopedHandle) == sizeof(Handle),
              "scoped handles must stay as small as the handle");

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_HANDLE_H_

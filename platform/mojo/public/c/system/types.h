/*
 * Defines the integer vocabulary callers share with the messaging layer: result codes, signal
 * bits, flags and one options record. The named integer types are plain aliases of uint32_t, so
 * the compiler does not stop a flag of one kind being passed as another. Result codes are distinct
 * values to compare for equality, while the non-zero signals and flags are single bits that can be
 * combined with |.
 */
#ifndef MOJO_PUBLIC_C_SYSTEM_TYPES_H_
#define MOJO_PUBLIC_C_SYSTEM_TYPES_H_

#include <stdint.h>

// Result codes, signals and option records of the messaging layer. Handles
// are file descriptors underneath (see mojo/public/cpp/system/handle.h).

using MojoResult = uint32_t;

// Success is 0, so a result used as a bool is true on failure; compare with MOJO_RESULT_OK
// instead.
inline constexpr MojoResult MOJO_RESULT_OK = 0;
inline constexpr MojoResult MOJO_RESULT_CANCELLED = 1;
inline constexpr MojoResult MOJO_RESULT_UNKNOWN = 2;
inline constexpr MojoResult MOJO_RESULT_INVALID_ARGUMENT = 3;
inline constexpr MojoResult MOJO_RESULT_DEADLINE_EXCEEDED = 4;
inline constexpr MojoResult MOJO_RESULT_NOT_FOUND = 5;
inline constexpr MojoResult MOJO_RESULT_ALREADY_EXISTS = 6;
inline constexpr MojoResult MOJO_RESULT_PERMISSION_DENIED = 7;
inline constexpr MojoResult MOJO_RESULT_RESOURCE_EXHAUSTED = 8;
inline constexpr MojoResult MOJO_RESULT_FAILED_PRECONDITION = 9;
inline constexpr MojoResult MOJO_RESULT_ABORTED = 10;
inline constexpr MojoResult MOJO_RESULT_OUT_OF_RANGE = 11;
inline constexpr MojoResult MOJO_RESULT_UNIMPLEMENTED = 12;
inline constexpr MojoResult MOJO_RESULT_INTERNAL = 13;
inline constexpr MojoResult MOJO_RESULT_UNAVAILABLE = 14;
inline constexpr MojoResult MOJO_RESULT_DATA_LOSS = 15;
inline constexpr MojoResult MOJO_RESULT_BUSY = 16;
inline constexpr MojoResult MOJO_RESULT_SHOULD_WAIT = 17;

using MojoHandleSignals = uint32_t;

inline constexpr MojoHandleSignals MOJO_HANDLE_SIGNAL_NONE = 0;
// One bit each, so a mask can name several: readable or peer closed is 1 | 4 = 5.
inline constexpr MojoHandleSignals MOJO_HANDLE_SIGNAL_READABLE = 1 << 0;
inline constexpr MojoHandleSignals MOJO_HANDLE_SIGNAL_WRITABLE = 1 << 1;
inline constexpr MojoHandleSignals MOJO_HANDLE_SIGNAL_PEER_CLOSED = 1 << 2;

// Two masks of the same signal bits: those that hold now and those that can still come to hold.
struct MojoHandleSignalsState {
  MojoHandleSignals satisfied_signals;
  MojoHandleSignals satisfiable_signals;
};

// Data pipes.
using MojoCreateDataPipeFlags = uint32_t;
inline constexpr MojoCreateDataPipeFlags MOJO_CREATE_DATA_PIPE_FLAG_NONE = 0;

// Four 32-bit fields without padding, 16 bytes in all.
struct MojoCreateDataPipeOptions {
  // sizeof(MojoCreateDataPipeOptions).
  uint32_t struct_size;
  MojoCreateDataPipeFlags flags;
  // Size of an element; reads and writes move whole elements. Must be > 0.
  uint32_t element_num_bytes;
  // 0 picks the default capacity. The kernel may round it up.
  uint32_t capacity_num_bytes;
};

using MojoWriteDataFlags = uint32_t;
inline constexpr MojoWriteDataFlags MOJO_WRITE_DATA_FLAG_NONE = 0;
inline constexpr MojoWriteDataFlags MOJO_WRITE_DATA_FLAG_ALL_OR_NONE = 1 << 0;

using MojoReadDataFlags = uint32_t;
inline constexpr MojoReadDataFlags MOJO_READ_DATA_FLAG_NONE = 0;
// Same bit as the write flag of this name, but the other read bits have no write counterpart, so
// the two sets are not interchangeable.
inline constexpr MojoReadDataFlags MOJO_READ_DATA_FLAG_ALL_OR_NONE = 1 << 0;
inline constexpr MojoReadDataFlags MOJO_READ_DATA_FLAG_DISCARD = 1 << 1;
inline constexpr MojoReadDataFlags MOJO_READ_DATA_FLAG_QUERY = 1 << 2;
inline constexpr MojoReadDataFlags MOJO_READ_DATA_FLAG_PEEK = 1 << 3;

using MojoBeginWriteDataFlags = uint32_t;
inline constexpr MojoBeginWriteDataFlags MOJO_BEGIN_WRITE_DATA_FLAG_NONE = 0;

using MojoBeginReadDataFlags = uint32_t;
inline constexpr MojoBeginReadDataFlags MOJO_BEGIN_READ_DATA_FLAG_NONE = 0;

#endif  // MOJO_PUBLIC_C_SYSTEM_TYPES_H_

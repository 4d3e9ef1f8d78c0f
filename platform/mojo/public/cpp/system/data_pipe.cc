/*
 * Implements a one-way byte pipe on top of a non-blocking Linux pipe(2), adding element sizes and
 * two-phase access to raw descriptors. CreateDataPipe() makes the descriptors and records an
 * element size for both in a process-wide registry; reads and writes then look up their entry
 * under the registry's lock and hold that lock until they return. Written bytes go straight into
 * the kernel pipe, while the consumer side may also keep bytes in a user-space buffer that come
 * before those still in the pipe. A Begin call must be matched by its End call before the same end
 * accepts another transfer.
 */
#include "mojo/public/cpp/system/data_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/no_destructor.h"
#include "base/posix/eintr_wrapper.h"
#include "mojo/public/cpp/system/lib/handle_internal.h"

namespace mojo {

namespace {

// Largest two-phase read buffer handed out at once.
constexpr uint32_t kMaxTwoPhaseBytes = 64 * 1024;

// Bookkeeping for one end of a pipe, since the kernel knows nothing of elements or two-phase
// calls. Each end has an entry of its own, so the write fields stay unused on a consumer and the
// read fields on a producer.
struct DataPipeState {
  // Must not be zero, as it is used as a divisor. The default of 1 accepts any byte count and
  // serves handles that were never registered.
  uint32_t element_num_bytes = 1;
  // Producer: the buffer of a two-phase write.
  bool in_two_phase_write = false;
  // BeginWriteData() hands out this storage, so it must not be resized until EndWriteData() moves
  // it away.
  std::vector<uint8_t> write_buffer;
  // Consumer: bytes taken out of the pipe but not consumed yet (peeked, or
  // handed out by BeginReadData()).
  bool in_two_phase_read = false;
  // Older than anything still in the pipe: reads take from its front first, and new bytes are
  // added at its back.
  std::vector<uint8_t> read_pending;
};

// Process-wide map from descriptor to pipe state. Set() and Forget() take the mutex themselves,
// and it is not recursive, so neither may be called while holding lock().
class StateRegistry {
 public:
  // NoDestructor keeps the registry alive through process exit, so code running in late static
  // destructors can still reach it.
  static StateRegistry& Get() {
    static base::NoDestructor<StateRegistry> registry;
    return *registry;
  }

  std::mutex& lock() { return lock_; }
  // Lock held by the caller.
  DataPipeState& StateFor(MojoHandle handle) { return states_[handle]; }
  // Replaces the whole entry, so nothing left under a reused descriptor number carries over into
  // the new pipe.
  void Set(MojoHandle handle, uint32_t element_num_bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    DataPipeState state;
    state.element_num_bytes = element_num_bytes;
    states_[handle] = std::move(state);
  }
  void Forget(MojoHandle handle) {
    std::lock_guard<std::mutex> guard(lock_);
    states_.erase(handle);
  }

 private:
  std::mutex lock_;
  std::map<MojoHandle, DataPipeState> states_;
};

// Asks for no events because poll() reports POLLHUP, POLLERR and POLLNVAL regardless. A producer
// sees POLLERR once no reader is left. A consumer sees POLLHUP once no writer is left, even with
// data still queued, so the read methods count the bytes first and call this only when there are
// too few. A failed poll() counts as closed.
bool PeerClosed(int fd) {
  struct pollfd poll_fd = {fd, 0, 0};
  if (HANDLE_EINTR(poll(&poll_fd, 1, 0)) < 0)
    return true;
  return !!(poll_fd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// At least one free slot: a write of up to PIPE_BUF bytes goes through.
bool Writable(int fd) {
  struct pollfd poll_fd = {fd, POLLOUT, 0};
  // The timeout of 0 makes this a snapshot; no event and a failed poll() both count as not
  // writable.
  if (HANDLE_EINTR(poll(&poll_fd, 1, 0)) <= 0)
    return false;
  return (poll_fd.revents & POLLOUT) &&
         !(poll_fd.revents & (POLLERR | POLLHUP | POLLNVAL));
}

// FIONREAD works on either end of a Linux pipe, which lets FreeSpace() call this on the write end.
// An error reads as an empty pipe.
uint32_t BytesInPipe(int fd) {
  int queued = 0;
  if (ioctl(fd, FIONREAD, &queued) != 0 || queued < 0)
    return 0;
  return static_cast<uint32_t>(queued);
}

uint32_t FreeSpace(int fd) {
  const int capacity = fcntl(fd, F_GETPIPE_SZ);
  if (capacity <= 0)
    return 0;
  const uint32_t queued = BytesInPipe(fd);
  // Comparing before subtracting keeps the unsigned result from wrapping. A capacity of 65536 with
  // 1000 bytes queued leaves 64536.
  return queued >= static_cast<uint32_t>(capacity)
             ? 0
             : static_cast<uint32_t>(capacity) - queued;
}

// write(2) without letting a closed reader kill us with SIGPIPE: the signal
// is blocked for this thread and, if the write raised it, consumed.
ssize_t WriteWithoutSigPipe(int fd, const void* data, size_t size) {
  sigset_t sigpipe_set;
  sigemptyset(&sigpipe_set);
  sigaddset(&sigpipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was pending before the write is not ours to consume, so it is noted here and
  // left in place below.
  const bool was_pending = sigismember(&pending, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &sigpipe_set, &old_mask);
  ssize_t result = HANDLE_EINTR(write(fd, data, size));
  // The signal calls below may overwrite errno, which callers read to tell a full pipe from a
  // closed reader.
  const int saved_errno = errno;
  // Has to happen before the old mask returns, or the pending signal would be delivered at that
  // moment. The zero timeout keeps sigtimedwait() from waiting for a signal that is not there.
  if (result < 0 && saved_errno == EPIPE && !was_pending) {
    const struct timespec no_wait = {0, 0};
    HANDLE_EINTR(sigtimedwait(&sigpipe_set, nullptr, &no_wait));
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return result;
}

// Writes everything, waiting for room when the pipe is momentarily full.
// False when the reader is gone.
bool WriteFully(int fd, const uint8_t* data, size_t size) {
  // A non-blocking write may accept only part of the data, so each pass resumes where the last one
  // stopped: of 10000 bytes with 4096 taken, 5904 remain from offset 4096.
  while (size) {
    const ssize_t written = WriteWithoutSigPipe(fd, data, size);
    if (written < 0) {
      if (errno != EAGAIN)
        return false;
      struct pollfd poll_fd = {fd, POLLOUT, 0};
      // Waits with no time limit, but a reader that closes ends the wait too, through POLLERR.
      HANDLE_EINTR(poll(&poll_fd, 1, -1));
      if (poll_fd.revents & (POLLERR | POLLHUP | POLLNVAL))
        return false;
      continue;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Moves up to `wanted` bytes from the pipe to the end of `pending`.
void FillPending(int fd, std::vector<uint8_t>& pending, uint32_t wanted) {
  // `wanted` is the total size to reach, not an amount to add: with 3 bytes pending and 8 wanted,
  // at most 5 are read.
  if (pending.size() >= wanted)
    return;
  const size_t old_size = pending.size();
  pending.resize(wanted);
  ssize_t got =
      HANDLE_EINTR(read(fd, pending.data() + old_size, wanted - old_size));
  // Cuts off the zero-filled tail that received no data. At the end of the stream or on an error
  // the earlier contents remain as they were.
  pending.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
}

// `element` must not be zero. For example, 4096 with elements of 3 has a remainder of 1 and gives
// 4095.
uint32_t RoundDown(uint32_t value, uint32_t element) {
  return value - value % element;
}

}  // namespace

namespace internal {

// Erasing an unknown handle does nothing. Without this call, a descriptor number that the kernel
// hands out again could find the old element size and buffered bytes.
void ForgetDataPipeState(MojoHandle handle) {
  StateRegistry::Get().Forget(handle);
}

}  // namespace internal

// On every error `*num_bytes` keeps the caller's value. A write of zero bytes stops after the peer
// check, so it only tells whether the reader is still there.
MojoResult DataPipeProducerHandle::WriteData(const void* elements,
                                             uint32_t* num_bytes,
                                             MojoWriteDataFlags flags) const {
  if (!is_valid() || !num_bytes || (*num_bytes && !elements))
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (state.in_two_phase_write)
    return MOJO_RESULT_BUSY;
  const uint32_t element = state.element_num_bytes;
  if (*num_bytes % element)
    return MOJO_RESULT_INVALID_ARGUMENT;
  if (PeerClosed(value()))
    return MOJO_RESULT_FAILED_PRECONDITION;
  if (*num_bytes == 0)
    return MOJO_RESULT_OK;

  const uint8_t* data = static_cast<const uint8_t*>(elements);
  if (flags & MOJO_WRITE_DATA_FLAG_ALL_OR_NONE) {
    if (*num_bytes <= PIPE_BUF) {
      // Writes up to PIPE_BUF are atomic: all of it or nothing.
      const ssize_t written = WriteWithoutSigPipe(value(), data, *num_bytes);
      if (written < 0) {
        return errno == EAGAIN ? MOJO_RESULT_OUT_OF_RANGE
                               : MOJO_RESULT_FAILED_PRECONDITION;
      }
      // `*num_bytes` already equals the amount written, so it needs no update.
      return MOJO_RESULT_OK;
    }
    // Larger ones are split by the kernel; once room is known, the rest
    // follows as the reader drains the pipe.
    if (FreeSpace(value()) < *num_bytes)
      return MOJO_RESULT_OUT_OF_RANGE;
    if (!WriteFully(value(), data, *num_bytes))
      return MOJO_RESULT_FAILED_PRECONDITION;
    return MOJO_RESULT_OK;
  }

  const ssize_t written = WriteWithoutSigPipe(value(), data, *num_bytes);
  if (written < 0) {
    if (errno == EAGAIN)
      return MOJO_RESULT_SHOULD_WAIT;
    return MOJO_RESULT_FAILED_PRECONDITION;
  }
  uint32_t done = static_cast<uint32_t>(written);
  // Keep elements whole when the kernel split inside one.
  const uint32_t partial = done % element;
  // The top-up stays inside the caller's buffer because `*num_bytes` is a multiple of `element`.
  // With elements of 8 and 4099 bytes taken, 3 belong to a split element, so 5 more go out and
  // 4104 is reported.
  if (partial) {
    if (!WriteFully(value(), data + done, element - partial))
      return MOJO_RESULT_FAILED_PRECONDITION;
    done += element - partial;
  }
  *num_bytes = done;
  return MOJO_RESULT_OK;
}

// Hands out process memory, not pipe space: the reader sees nothing until EndWriteData(), and the
// pointer is good only up to that call.
MojoResult DataPipeProducerHandle::BeginWriteData(
    void** buffer,
    uint32_t* buffer_num_bytes,
    MojoBeginWriteDataFlags flags) const {
  if (!is_valid() || !buffer || !buffer_num_bytes)
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (state.in_two_phase_write)
    return MOJO_RESULT_BUSY;
  if (PeerClosed(value()))
    return MOJO_RESULT_FAILED_PRECONDITION;
  if (!Writable(value()))
    return MOJO_RESULT_SHOULD_WAIT;
  // A writable pipe takes PIPE_BUF bytes in one atomic write, so the
  // commit in EndWriteData() cannot be refused.
  const uint32_t size = RoundDown(PIPE_BUF, state.element_num_bytes);
  // An element larger than PIPE_BUF cannot go out in one atomic write, so two-phase writing is
  // refused for it.
  if (size == 0)
    return MOJO_RESULT_INVALID_ARGUMENT;
  // Zero-filled, so bytes the caller leaves untouched but commits are sent as zeros.
  state.write_buffer.assign(size, 0);
  state.in_two_phase_write = true;
  *buffer = state.write_buffer.data();
  *buffer_num_bytes = size;
  return MOJO_RESULT_OK;
}

MojoResult DataPipeProducerHandle::EndWriteData(
    uint32_t num_bytes_written) const {
  if (!is_valid())
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (!state.in_two_phase_write)
    return MOJO_RESULT_FAILED_PRECONDITION;
  // The two-phase write ends here whatever follows: a bad count drops the buffer, and the caller
  // must begin again.
  state.in_two_phase_write = false;
  std::vector<uint8_t> data = std::move(state.write_buffer);
  state.write_buffer = std::vector<uint8_t>();
  if (num_bytes_written > data.size() ||
      num_bytes_written % state.element_num_bytes) {
    return MOJO_RESULT_INVALID_ARGUMENT;
  }
  // A count of 0 abandons the write, as WriteFully() then returns true without touching the pipe.
  if (!WriteFully(value(), data.data(), num_bytes_written))
    return MOJO_RESULT_FAILED_PRECONDITION;
  return MOJO_RESULT_OK;
}

MojoResult DataPipeConsumerHandle::ReadData(void* elements,
                                            uint32_t* num_bytes,
                                            MojoReadDataFlags flags) const {
  if (!is_valid() || !num_bytes)
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (state.in_two_phase_read)
    return MOJO_RESULT_BUSY;
  const uint32_t element = state.element_num_bytes;
  // Only whole elements are offered out of this sum: with elements of 4, 2 bytes pending and 9
  // queued make 11 available, of which 8 are readable.
  const uint32_t available =
      static_cast<uint32_t>(state.read_pending.size()) + BytesInPipe(value());

  // Answered before the buffer and size checks, which do not matter to a query. It succeeds with 0
  // when nothing is queued, even if the producer has closed.
  if (flags & MOJO_READ_DATA_FLAG_QUERY) {
    *num_bytes = RoundDown(available, element);
    return MOJO_RESULT_OK;
  }
  const bool discard = flags & MOJO_READ_DATA_FLAG_DISCARD;
  if (*num_bytes % element || (*num_bytes && !elements && !discard))
    return MOJO_RESULT_INVALID_ARGUMENT;

  const uint32_t readable = RoundDown(available, element);
  // While whole elements remain, closure is not reported here, so a consumer can go on reading
  // after the producer has closed.
  if (readable == 0) {
    return PeerClosed(value()) ? MOJO_RESULT_FAILED_PRECONDITION
                               : MOJO_RESULT_SHOULD_WAIT;
  }
  // With the producer gone the missing bytes can no longer come, so the result differs from the
  // case where waiting may help.
  if ((flags & MOJO_READ_DATA_FLAG_ALL_OR_NONE) && readable < *num_bytes) {
    return PeerClosed(value()) ? MOJO_RESULT_FAILED_PRECONDITION
                               : MOJO_RESULT_OUT_OF_RANGE;
  }
  const uint32_t wanted = std::min(readable, *num_bytes);
  // Needs an empty `read_pending`, because those bytes come first in the stream, and one-byte
  // elements, because a short read could otherwise split one.
  if (element == 1 && state.read_pending.empty() && !discard &&
      !(flags & MOJO_READ_DATA_FLAG_PEEK)) {
    // Straight into the caller's buffer: large bodies are not copied twice.
    const ssize_t got = HANDLE_EINTR(read(value(), elements, wanted));
    *num_bytes = got > 0 ? static_cast<uint32_t>(got) : 0;
    return MOJO_RESULT_OK;
  }
  FillPending(value(), state.read_pending, wanted);
  const uint32_t got =
      std::min(wanted, static_cast<uint32_t>(state.read_pending.size()));
  if (!discard && got)
    memcpy(elements, state.read_pending.data(), got);
  // A peek leaves its bytes in `read_pending` for the next read. When both flags are set, discard
  // wins and the bytes are dropped.
  if (!(flags & MOJO_READ_DATA_FLAG_PEEK) || discard) {
    state.read_pending.erase(state.read_pending.begin(),
                             state.read_pending.begin() + got);
  }
  *num_bytes = got;
  return MOJO_RESULT_OK;
}

// The view points into `read_pending`, whose storage must not change until EndReadData(); the busy
// checks here and in ReadData() see to that.
MojoResult DataPipeConsumerHandle::BeginReadData(
    const void** buffer,
    uint32_t* buffer_num_bytes,
    MojoBeginReadDataFlags flags) const {
  if (!is_valid() || !buffer || !buffer_num_bytes)
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (state.in_two_phase_read)
    return MOJO_RESULT_BUSY;
  const uint32_t wanted = std::min(
      kMaxTwoPhaseBytes,
      static_cast<uint32_t>(state.read_pending.size()) + BytesInPipe(value()));
  FillPending(value(), state.read_pending, wanted);
  // Bytes of an incomplete element stay pending: 65536 bytes with elements of 3 expose 65535 and
  // keep 1 for later.
  const uint32_t size =
      RoundDown(static_cast<uint32_t>(state.read_pending.size()),
                state.element_num_bytes);
  if (size == 0) {
    return PeerClosed(value()) ? MOJO_RESULT_FAILED_PRECONDITION
                               : MOJO_RESULT_SHOULD_WAIT;
  }
  state.in_two_phase_read = true;
  *buffer = state.read_pending.data();
  *buffer_num_bytes = size;
  return MOJO_RESULT_OK;
}

MojoResult DataPipeConsumerHandle::EndReadData(uint32_t num_bytes_read) const {
  if (!is_valid())
    return MOJO_RESULT_INVALID_ARGUMENT;
  StateRegistry& registry = StateRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock());
  DataPipeState& state = registry.StateFor(value());
  if (!state.in_two_phase_read)
    return MOJO_RESULT_FAILED_PRECONDITION;
  // Cleared even when the count is refused; the bytes then stay pending and the next read sees
  // them again.
  state.in_two_phase_read = false;
  if (num_bytes_read > state.read_pending.size() ||
      num_bytes_read % state.element_num_bytes) {
    return MOJO_RESULT_INVALID_ARGUMENT;
  }
  // Consuming less than the view keeps the rest at the front: 300 of 1000 bytes leaves 700 for the
  // next read.
  state.read_pending.erase(state.read_pending.begin(),
                           state.read_pending.begin() + num_bytes_read);
  return MOJO_RESULT_OK;
}

MojoResult CreateDataPipe(const MojoCreateDataPipeOptions* options,
                          ScopedDataPipeProducerHandle& producer,
                          ScopedDataPipeConsumerHandle& consumer) {
  uint32_t element_num_bytes = 1;
  uint32_t capacity_num_bytes = 0;
  if (options) {
    // The size is tested first so that later fields are read only from a struct large enough to
    // hold them, and the zero test must come before the modulo.
    if (options->struct_size < sizeof(MojoCreateDataPipeOptions) ||
        options->element_num_bytes == 0 ||
        options->capacity_num_bytes % options->element_num_bytes) {
      return MOJO_RESULT_INVALID_ARGUMENT;
    }
    element_num_bytes = options->element_num_bytes;
    capacity_num_bytes = options->capacity_num_bytes;
  }
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    return MOJO_RESULT_RESOURCE_EXHAUSTED;
  if (capacity_num_bytes) {
    // Above the system's limit (fs.pipe-max-size) the kernel refuses and the
    // pipe keeps its default size.
    fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(capacity_num_bytes));
  }
  // pipe2() puts the read end in fds[0] and the write end in fds[1]. Both are registered before
  // the handles reach the caller, so their first use finds the right element size.
  StateRegistry::Get().Set(fds[0], element_num_bytes);
  StateRegistry::Get().Set(fds[1], element_num_bytes);
  consumer.reset(DataPipeConsumerHandle(fds[0]));
  producer.reset(DataPipeProducerHandle(fds[1]));
  return MOJO_RESULT_OK;
}

// Any capacity is a multiple of a one-byte element, so this overload fails only when no pipe can
// be made.
MojoResult CreateDataPipe(uint32_t capacity_num_bytes,
                          ScopedDataPipeProducerHandle& producer,
                          ScopedDataPipeConsumerHandle& consumer) {
  MojoCreateDataPipeOptions options = {sizeof(MojoCreateDataPipeOptions),
                                       MOJO_CREATE_DATA_PIPE_FLAG_NONE, 1,
                                       capacity_num_bytes};
  return CreateDataPipe(&options, producer, consumer);
}

// The constructors drop the result: if creation fails, both handles stay default-constructed, so
// callers must check them before use.
DataPipe::DataPipe() {
  CreateDataPipe(nullptr, producer_handle, consumer_handle);
}

DataPipe::DataPipe(uint32_t capacity_num_bytes) {
  CreateDataPipe(capacity_num_bytes, producer_handle, consumer_handle);
}

DataPipe::DataPipe(const MojoCreateDataPipeOptions& options) {
  CreateDataPipe(&options, producer_handle, consumer_handle);
}

DataPipe::~DataPipe() = default;

}  // namespace mojo

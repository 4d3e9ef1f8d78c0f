#ifndef BASE_THREADING_THREAD_RESTRICTIONS_H_
#define BASE_THREADING_THREAD_RESTRICTIONS_H_

#include "base/location.h"

namespace base {

// Threads that must stay responsive (the UI thread) call DisallowBlocking()
// once; from then on blocking work on them (file I/O, waiting) is reported.
// Other threads may block freely. A violation is an error log in release
// builds and a failed DCHECK in debug builds.

// Reports a violation if blocking is currently disallowed on this thread.
void AssertBlockingAllowed();
// True unless blocking has been disallowed on this thread.
bool IsBlockingAllowed();
// Disallows blocking on the calling thread for the rest of its life (or
// until a scoped object below says otherwise).
void DisallowBlocking();

enum class BlockingType {
  // The call may block (e.g. a file read that usually hits the cache).
  MAY_BLOCK,
  // The call will block (e.g. waiting on a child process).
  WILL_BLOCK,
};

// Marks a scope that performs blocking work. Checks that blocking is allowed
// here and names `from_here` in the report if it is not.
class ScopedBlockingCall {
 public:
  ScopedBlockingCall(const Location& from_here, BlockingType blocking_type);
  ScopedBlockingCall(const ScopedBlockingCall&) = delete;
  ScopedBlockingCall& operator=(const ScopedBlockingCall&) = delete;
  ~ScopedBlockingCall();

  BlockingType blocking_type() const { return blocking_type_; }

 private:
  const BlockingType blocking_type_;
};

// Disallows blocking for the lifetime of the object, then restores the
// previous state.
class ScopedDisallowBlocking {
 public:
  ScopedDisallowBlocking();
  ScopedDisallowBlocking(const ScopedDisallowBlocking&) = delete;
  ScopedDisallowBlocking& operator=(const ScopedDisallowBlocking&) = delete;
  ~ScopedDisallowBlocking();

 private:
  const bool was_disallowed_;
};

// Allows blocking for the lifetime of the object on a thread that otherwise
// disallows it, then restores the previous state. Every use is a place where
// the UI may stall; keep them rare and justified.
class ScopedAllowBlocking {
 public:
  explicit ScopedAllowBlocking(const Location& from_here = Location::Current());
  ScopedAllowBlocking(const ScopedAllowBlocking&) = delete;
  ScopedAllowBlocking& operator=(const ScopedAllowBlocking&) = delete;
  ~ScopedAllowBlocking();

 private:
  const bool was_disallowed_;
};

// Same, for test code that sets up files on a thread that disallows
// blocking.
class ScopedAllowBlockingForTesting {
 public:
  ScopedAllowBlockingForTesting();
  ScopedAllowBlockingForTesting(const ScopedAllowBlockingForTesting&) = delete;
  ScopedAllowBlockingForTesting& operator=(
      const ScopedAllowBlockingForTesting&) = delete;
  ~ScopedAllowBlockingForTesting();

 private:
  ScopedAllowBlocking scoped_allow_blocking_;
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_RESTRICTIONS_H_

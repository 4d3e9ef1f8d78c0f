/*
 * Keeps one flag per thread that says whether blocking is disallowed. The checks read the flag and
 * log a violation when it is set; where that log is not fatal, the blocking work still goes ahead.
 * The scoped objects save the flag, change it and put the old value back, so they must be
 * destroyed on the thread that created them and in reverse order.
 */
#include "base/threading/thread_restrictions.h"

#include "base/logging.h"

namespace base {

namespace {

thread_local bool g_blocking_disallowed = false;

void ReportViolation(const Location* from_here) {
  // Fatal in debug builds so the offending call site is found early; in
  // release the UI merely stutters, which beats crashing the app.
  LOG(DFATAL) << "Blocking call on a thread that disallows blocking"
              << (from_here ? " at " + from_here->ToString() : std::string())
              << ". Move the work to a background task.";
}

}  // namespace

void AssertBlockingAllowed() {
  if (g_blocking_disallowed)
    ReportViolation(nullptr);
}

bool IsBlockingAllowed() {
  return !g_blocking_disallowed;
}

void DisallowBlocking() {
  g_blocking_disallowed = true;
}

ScopedBlockingCall::ScopedBlockingCall(const Location& from_here,
                                       BlockingType blocking_type)
    : blocking_type_(blocking_type) {
  if (g_blocking_disallowed)
    ReportViolation(&from_here);
}

ScopedBlockingCall::~ScopedBlockingCall() = default;

// Saving the old flag is what lets scopes nest: inside a region that already disallows blocking,
// this scope ends with the flag still true.
ScopedDisallowBlocking::ScopedDisallowBlocking()
    : was_disallowed_(g_blocking_disallowed) {
  g_blocking_disallowed = true;
}

ScopedDisallowBlocking::~ScopedDisallowBlocking() {
  g_blocking_disallowed = was_disallowed_;
}

ScopedAllowBlocking::ScopedAllowBlocking(const Location& from_here)
    : was_disallowed_(g_blocking_disallowed) {
  g_blocking_disallowed = false;
}

ScopedAllowBlocking::~ScopedAllowBlocking() {
  g_blocking_disallowed = was_disallowed_;
}

ScopedAllowBlockingForTesting::ScopedAllowBlockingForTesting() = default;
ScopedAllowBlockingForTesting::~ScopedAllowBlockingForTesting() = default;

}  // namespace base

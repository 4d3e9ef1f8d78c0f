#ifndef BASE_DEBUG_STACK_TRACE_H_
#define BASE_DEBUG_STACK_TRACE_H_

namespace base::debug {

// Makes a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
// SIGSYS) print its name and the faulting thread's stack to standard error
// before the process ends as it would have ended without this: the handler
// that was installed before (or the default action) then gets the signal.
// A handler installed afterwards for one of these signals replaces this
// one. Call it once, early, while the process has a single thread; later
// calls do nothing. Returns whether the handlers are in place.
bool EnableInProcessStackDumping();

}  // namespace base::debug

#endif  // BASE_DEBUG_STACK_TRACE_H_

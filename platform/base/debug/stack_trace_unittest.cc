#include "base/debug/stack_trace.h"

#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include "gtest/gtest.h"

namespace base::debug {
namespace {

[[noreturn]] void DumpAndRaise(int signo) {
  EnableInProcessStackDumping();
  raise(signo);
  // Raised signals are delivered before raise() returns; reaching this
  // means the signal was swallowed.
  _exit(3);
}

[[noreturn]] void DumpAndFault() {
  EnableInProcessStackDumping();
  // Through a volatile variable, so the compiler cannot see where it points.
  volatile uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
  _exit(3);
}

TEST(StackTraceDeathTest, FatalSignalsPrintTheStackAndStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fault names its address; then one line per frame (this binary
  // exports no symbols, so frames are addresses).
  EXPECT_EXIT(DumpAndFault(), testing::KilledBySignal(SIGSEGV),
              "Received signal 11 SIGSEGV at address 0x10\n"
              "(.*\\[0x[0-9a-f]+\\]\n)+\\[end of stack trace\\]");
  // A sent signal has no address.
  EXPECT_EXIT(DumpAndRaise(SIGABRT), testing::KilledBySignal(SIGABRT),
              "Received signal 6 SIGABRT\n.*\\[0x[0-9a-f]+\\]");
}

void ExitFromHandler(int) {
  _exit(42);
}

[[noreturn]] void DumpWithEarlierHandler() {
  // Installed first: it still gets the signal once the stack is printed.
  signal(SIGBUS, ExitFromHandler);
  DumpAndRaise(SIGBUS);
}

TEST(StackTraceDeathTest, TheEarlierHandlerRunsAfterTheDump) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DumpWithEarlierHandler(), testing::ExitedWithCode(42),
              "Received signal 7 SIGBUS");
}

}  // namespace
}  // namespace base::debug

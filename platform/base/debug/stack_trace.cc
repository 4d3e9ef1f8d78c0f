#include "base/debug/stack_trace.h"

#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iterator>

namespace base::debug {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL,  SIGFPE,
                            SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMaxFrames = 128;
// Room for the handler on an overflowed main-thread stack.
constexpr size_t kAltStackSize = 64 * 1024;

struct sigaction g_previous[std::size(kSignals)];
std::atomic<bool> g_enabled{false};
// Only the first fatal signal prints; one raised while printing (a fault in
// the unwinder) goes straight on to the previous handler.
std::atomic<bool> g_dumping{false};

// Async-signal-safe output: write(2) only, no formatting library.
void WriteText(const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0)
      return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void WriteNumber(uintptr_t value, unsigned base) {
  char buffer[2 + sizeof(uintptr_t) * 8 + 1];
  char* end = buffer + sizeof(buffer) - 1;
  *end = '\0';
  char* at = end;
  do {
    const unsigned digit = static_cast<unsigned>(value % base);
    *--at = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= base;
  } while (value != 0);
  if (base == 16) {
    *--at = 'x';
    *--at = '0';
  }
  WriteText(at);
}

int IndexOf(int signo) {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == signo)
      return static_cast<int>(i);
  }
  return -1;
}

void StackDumpSignalHandler(int signo, siginfo_t* info, void* context) {
  if (!g_dumping.exchange(true)) {
    WriteText("Received signal ");
    WriteNumber(static_cast<uintptr_t>(signo), 10);
    // A table lookup of the C library, safe here.
    if (const char* name = sigabbrev_np(signo)) {
      WriteText(" SIG");
      WriteText(name);
    }
    // Only a signal the fault itself raised has an address; one sent by
    // kill() or raise() has a sender instead.
    if (info && info->si_code > 0 &&
        (signo == SIGSEGV || signo == SIGBUS || signo == SIGILL ||
         signo == SIGFPE)) {
      WriteText(" at address ");
      WriteNumber(reinterpret_cast<uintptr_t>(info->si_addr), 16);
    }
    WriteText("\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Writes straight to the descriptor, without allocating.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    WriteText("[end of stack trace]\n");
  }

  // The signal goes on to whoever had it before, as if this handler had
  // never been there. It stays blocked until this handler returns, so a
  // signal that was sent (raise, kill) rather than caused by the faulting
  // instruction is delivered again then.
  const int index = IndexOf(signo);
  if (index >= 0)
    sigaction(signo, &g_previous[index], nullptr);
  else
    signal(signo, SIG_DFL);
  syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)),
          signo);
}

}  // namespace

bool EnableInProcessStackDumping() {
  if (g_enabled.exchange(true))
    return true;

  // backtrace() loads the unwinder on its first call, which allocates: do
  // that here rather than inside a signal handler.
  void* warm_up[1];
  backtrace(warm_up, 1);

  static char alt_stack[kAltStackSize];
  stack_t stack = {};
  stack.ss_sp = alt_stack;
  stack.ss_size = sizeof(alt_stack);
  sigaltstack(&stack, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = StackDumpSignalHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool installed = true;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (sigaction(kSignals[i], &action, &g_previous[i]) != 0)
      installed = false;
  }
  return installed;
}

}  // namespace base::debug

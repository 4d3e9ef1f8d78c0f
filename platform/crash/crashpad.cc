#include "crash/crashpad.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/strings/string_number_conversions.h"
#include "base/uuid.h"
#include "components/crash/core/common/crash_key.h"
#include "crash/crash_dump.h"
#include "crash/crash_key_snapshot.h"
#include "crash/crash_reporter_client.h"
#include "crash/crash_upload.h"
#include "crash/handler_socket.h"

namespace crash_reporter {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGILL,
                                 SIGFPE,  SIGABRT, SIGTRAP};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kHeaderSize = 4096;
constexpr size_t kAnnotationsSize = 64 * 1024;
constexpr size_t kNameSize = 64;
constexpr int kMaxFrames = 64;
// How long a crashing thread waits for another thread's dump to finish
// before giving up on its own: 100 rounds of 50 ms.
constexpr int kClaimWaitRounds = 100;
constexpr long kClaimWaitNanoseconds = 50 * 1000 * 1000;

constexpr char kPendingDir[] = "pending";
constexpr char kCompletedDir[] = "completed";
constexpr char kAnnotationsTruncatedRecord[] = "annotations-truncated\n";

// What the signal handler reads. Filled in normal context while holding
// the dump claim, so the handler (which takes the claim first) never sees
// it half written.
struct HandlerState {
  // Thread id of whoever is writing a dump or updating this state; 0 when
  // free.
  std::atomic<pid_t> dump_owner{0};
  std::atomic<int> pending_dir_fd{-1};
  // Kept open so that a process that has used up its descriptors can still
  // write its dump: closed just before the dump file is opened again.
  std::atomic<int> spare_fd{-1};
  // The browser's handler socket, told about each dump a child writes; -1
  // in the browser itself and in children writing into a database of their
  // own.
  std::atomic<int> notify_fd{-1};
  char dump_name[kNameSize] = {};
  char temp_name[kNameSize] = {};
  char header[kHeaderSize] = {};
  size_t header_length = 0;
  char annotations[kAnnotationsSize] = {};
  size_t annotations_length = 0;
  std::atomic<FirstChanceHandler> first_chance{nullptr};
  std::atomic<bool> forward_to_system{true};
};

HandlerState g_state;

// Normal-context state.
struct ReporterState {
  std::mutex lock;
  bool initialized = false;
  bool initial_client = false;
  std::string process_type;
  base::FilePath database;
  int handoff_fd = -1;
  pid_t handler_pid = -1;
};

ReporterState& GetReporterState() {
  static base::NoDestructor<ReporterState> state;
  return *state;
}

pid_t CurrentThreadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

// --- Signal-safe output ------------------------------------------------------

class SignalSafeWriter {
 public:
  explicit SignalSafeWriter(int fd) : fd_(fd) {}
  SignalSafeWriter(const SignalSafeWriter&) = delete;
  SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;

  void Write(const char* data, size_t length) {
    while (length > 0) {
      if (used_ == sizeof(buffer_))
        Flush();
      size_t chunk = sizeof(buffer_) - used_;
      if (chunk > length)
        chunk = length;
      memcpy(buffer_ + used_, data, chunk);
      used_ += chunk;
      data += chunk;
      length -= chunk;
    }
  }
  void Str(const char* text) { Write(text, strlen(text)); }
  void Dec(int64_t value) {
    char digits[24];
    size_t n = 0;
    // Negative values are formatted from their magnitude as unsigned, which
    // also covers INT64_MIN.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                   : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0)
      digits[n++] = '-';
    while (n)
      Write(&digits[--n], 1);
  }
  void Hex(uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[16];
    size_t n = 0;
    do {
      digits[n++] = kHex[value & 0xf];
      value >>= 4;
    } while (value);
    Str("0x");
    while (n)
      Write(&digits[--n], 1);
  }
  bool Flush() {
    size_t done = 0;
    while (done < used_ && ok_) {
      ssize_t written = HANDLE_EINTR(write(fd_, buffer_ + done, used_ - done));
      if (written <= 0)
        ok_ = false;
      else
        done += static_cast<size_t>(written);
    }
    used_ = 0;
    return ok_;
  }

 private:
  const int fd_;
  char buffer_[1024];
  size_t used_ = 0;
  bool ok_ = true;
};

const char* SignalName(int signo) {
  switch (signo) {
    case 0:
      return "none";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "other";
  }
}

uint64_t InterruptedPc(const void* context) {
  if (!context)
    return 0;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// Writes the dump. The caller holds the dump claim. Signal-safe.
bool WriteDump(int signo,
               const siginfo_t* info,
               const void* context,
               void* const* frames,
               int frame_count) {
  // Announced first, so that every caller pairs it the same way.
  const char* keys = nullptr;
  size_t keys_length = 0;
  internal::BeginCrashKeySnapshotRead(&keys, &keys_length);

  const int dir_fd = g_state.pending_dir_fd.load();
  if (dir_fd < 0)
    return false;
  auto open_dump = [dir_fd] {
    return HANDLE_EINTR(openat(dir_fd, g_state.temp_name,
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  };
  int fd = open_dump();
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    const int spare = g_state.spare_fd.exchange(-1);
    if (spare >= 0) {
      IGNORE_EINTR(close(spare));
      fd = open_dump();
    }
  }
  if (fd < 0)
    return false;

  SignalSafeWriter out(fd);
  out.Write(g_state.header, g_state.header_length);
  out.Str("pid ");
  out.Dec(getpid());
  out.Str("\ntime ");
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  out.Dec(now.tv_sec);
  out.Str("\nsignal ");
  out.Dec(signo);
  out.Str(" ");
  out.Str(SignalName(signo));
  out.Str("\nsignal-code ");
  out.Dec(info ? info->si_code : 0);
  out.Str("\nfault-address ");
  out.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
  out.Str("\n");
  if (const uint64_t pc = InterruptedPc(context)) {
    out.Str("fault-pc ");
    out.Hex(pc);
    out.Str("\n");
  }
  out.Write(g_state.annotations, g_state.annotations_length);

  out.Write(keys, keys_length);

  out.Str("backtrace ");
  out.Dec(frame_count);
  out.Str("\n");
  for (int i = 0; i < frame_count; ++i) {
    out.Str("frame ");
    out.Dec(i);
    out.Str(" ");
    out.Hex(reinterpret_cast<uintptr_t>(frames[i]));
    out.Str("\n");
  }
  out.Str("end\n");
  const bool written = out.Flush();
  IGNORE_EINTR(close(fd));
  if (!written) {
    unlinkat(dir_fd, g_state.temp_name, 0);
    return false;
  }
  // Only complete dumps get their final name, so a crash while writing
  // never leaves a truncated ".dmp" for the uploader.
  if (renameat(dir_fd, g_state.temp_name, dir_fd, g_state.dump_name) != 0)
    return false;
  const int notify_fd = g_state.notify_fd.load();
  if (notify_fd >= 0)
    internal::NotifyDumpWritten(notify_fd);
  return true;
}

void RestoreDefaultAndReraise(int signo) {
  if (!g_state.forward_to_system.load())
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  // The signal stays blocked until the handler returns; then the pending
  // one is delivered with the default action. This also covers signals
  // that were sent (raise, kill), which would not recur on their own.
  syscall(SYS_tgkill, getpid(), CurrentThreadId(), signo);
}

bool TryClaim(pid_t tid) {
  pid_t expected = 0;
  return g_state.dump_owner.compare_exchange_strong(expected, tid);
}

void SleepForClaim() {
  struct timespec delay = {0, kClaimWaitNanoseconds};
  nanosleep(&delay, nullptr);
}

void CrashSignalHandler(int signo, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (FirstChanceHandler first_chance = g_state.first_chance.load()) {
    if (first_chance(signo, info, context)) {
      errno = saved_errno;
      return;
    }
  }

  const pid_t tid = CurrentThreadId();
  bool claimed = TryClaim(tid);
  if (!claimed && g_state.dump_owner.load() != tid) {
    // Another thread is dumping (it will end the process) or updating the
    // handler's state; wait a bounded time for it.
    for (int round = 0; round < kClaimWaitRounds && !claimed; ++round) {
      SleepForClaim();
      claimed = TryClaim(tid);
    }
  }
  // Not claimed: either this thread crashed inside its own dump, or the
  // other dump never finished. Either way, just die.
  if (claimed) {
    void* frames[kMaxFrames];
    const int frame_count = backtrace(frames, kMaxFrames);
    WriteDump(signo, info, context, frames, frame_count);
    // The claim is kept: the process is about to end.
  }
  RestoreDefaultAndReraise(signo);
  errno = saved_errno;
}

// --- Normal-context preparation ----------------------------------------------

// Takes the dump claim for updating the handler's state. Fails only when a
// crash handler holds it for longer than the wait, in which case the
// process is ending anyway.
bool AcquireClaimForUpdate() {
  const pid_t tid = CurrentThreadId();
  for (int round = 0; round < kClaimWaitRounds; ++round) {
    if (TryClaim(tid))
      return true;
    SleepForClaim();
  }
  return false;
}

void ReleaseClaim() {
  g_state.dump_owner.store(0);
}

void CopyField(char* target, size_t capacity, const std::string& text) {
  const size_t length = std::min(text.size(), capacity - 1);
  memcpy(target, text.data(), length);
  target[length] = '\0';
}

// Holds the claim.
void FormatHeaderLocked(const std::string& process_type) {
  const std::string id = base::Uuid::GenerateRandomV4().AsLowercaseString();
  CopyField(g_state.dump_name, kNameSize, id + kDumpFileExtension);
  CopyField(g_state.temp_name, kNameSize, "." + id + ".tmp");
  std::string header = std::string(kDumpMagicLine) + "\nid " + id +
                       "\nprocess-type " + EscapeDumpField(process_type) + "\n";
  if (header.size() > kHeaderSize) {
    // Only a process type of kilobytes gets here; keep the id.
    header = std::string(kDumpMagicLine) + "\nid " + id + "\n";
  }
  memcpy(g_state.header, header.data(), header.size());
  g_state.header_length = header.size();
}

std::string FormatAnnotations(CrashReporterClient* client) {
  std::map<std::string, std::string> annotations;
  client->GetProcessSimpleAnnotations(&annotations);
  std::string product, version, channel;
  client->GetProductNameAndVersion(&product, &version, &channel);
  if (!product.empty())
    annotations.emplace("prod", product);
  if (!version.empty())
    annotations.emplace("ver", version);
  if (!channel.empty())
    annotations.emplace("channel", channel);
  annotations.emplace("plat", "Linux");

  std::string records;
  const size_t room =
      kAnnotationsSize - (sizeof(kAnnotationsTruncatedRecord) - 1);
  for (const auto& [name, value] : annotations) {
    std::string record = "annotation " + EscapeDumpField(name) + " " +
                         EscapeDumpField(value) + "\n";
    if (records.size() + record.size() > room) {
      records += kAnnotationsTruncatedRecord;
      break;
    }
    records += record;
  }
  return records;
}

// Holds the claim.
void StoreAnnotationsLocked(const std::string& records) {
  memcpy(g_state.annotations, records.data(), records.size());
  g_state.annotations_length = records.size();
}

// A child's handler socket, when its parent handed one over.
int InheritedHandlerSocket() {
  const int fd =
      base::GlobalDescriptors::GetInstance()->MaybeGet(kCrashDumpSignal);
  return internal::IsSocketDescriptor(fd) ? fd : -1;
}

pid_t HandlerPidFromCommandLine() {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return -1;
  int pid = 0;
  const std::string value =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          kCrashpadHandlerPidSwitch);
  return base::StringToInt(value, &pid) && pid > 0 ? pid : -1;
}

// Creates the database below `database` and opens its pending directory.
int OpenDatabase(const base::FilePath& database) {
  const base::FilePath pending = database.Append(kPendingDir);
  if (!base::CreateDirectory(pending) ||
      !base::CreateDirectory(database.Append(kCompletedDir))) {
    LOG(ERROR) << "Cannot create the crash dump database in "
               << database.value() << ": " << base::safe_strerror(errno);
    return -1;
  }
  const int fd = HANDLE_EINTR(
      open(pending.value().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) {
    LOG(ERROR) << "Cannot open " << pending.value() << ": "
               << base::safe_strerror(errno);
  }
  return fd;
}

// A child forked while another thread held the claim or read the key
// snapshot would otherwise wait for a thread that does not exist there.
void ResetAfterFork() {
  g_state.dump_owner.store(0);
  internal::ResetCrashKeySnapshotReadersAfterFork();
}

// Normal context. A no-op while the spare is held; when no descriptor is
// left for it there is simply none until the next call.
void ReserveSpareDescriptor() {
  if (g_state.spare_fd.load() >= 0)
    return;
  const int fd = HANDLE_EINTR(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (fd < 0)
    return;
  int expected = -1;
  if (!g_state.spare_fd.compare_exchange_strong(expected, fd))
    IGNORE_EINTR(close(fd));
}

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_sigaction = CrashSignalHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signo : kCrashSignals)
    sigaction(signo, &action, nullptr);
}

}  // namespace

bool InitializeCrashpad(bool initial_client, const std::string& process_type) {
  CrashReporterClient* client = GetCrashReporterClient();
  if (!client) {
    LOG(ERROR) << "Crash reporting needs a crash reporter client";
    return false;
  }
  if (!initial_client && !client->EnableBreakpadForProcess(process_type)) {
    VLOG(1) << "No crash reporting for process type \"" << process_type << "\"";
    return false;
  }
  const std::string type_name = process_type.empty() ? "browser" : process_type;

  ReporterState& state = GetReporterState();
  std::lock_guard<std::mutex> guard(state.lock);
  const std::string annotations = FormatAnnotations(client);

  if (state.initialized) {
    if (!AcquireClaimForUpdate())
      return false;
    FormatHeaderLocked(type_name);
    StoreAnnotationsLocked(annotations);
    ReleaseClaim();
    state.process_type = type_name;
    UpdateCrashKeySnapshot();
    return true;
  }

  base::FilePath database;
  int dir_fd = -1;
  int handoff_fd = -1;
  int notify_fd = -1;
  pid_t handler_pid = -1;
  if (initial_client) {
    if (!client->GetCrashDumpLocation(&database)) {
      LOG(ERROR) << "No crash dump location; crash reporting is off";
      return false;
    }
    dir_fd = OpenDatabase(database);
    if (dir_fd < 0)
      return false;
    // Without a socket the browser still reports its own crashes; its
    // children then keep theirs.
    handoff_fd =
        internal::StartHandlerSocket(dir_fd, &ScheduleUploadPendingReports);
    if (handoff_fd >= 0)
      handler_pid = getpid();
  } else {
    handler_pid = HandlerPidFromCommandLine();
    handoff_fd = InheritedHandlerSocket();
    if (handoff_fd >= 0) {
      dir_fd = internal::RequestDumpDirectory(handoff_fd);
      if (dir_fd >= 0) {
        notify_fd = handoff_fd;
      } else {
        LOG(WARNING) << "The crash handler did not answer; dumps of this "
                        "process stay in its own crash dump location";
      }
    }
    if (dir_fd < 0) {
      if (!client->GetCrashDumpLocation(&database)) {
        LOG(ERROR) << "No crash dump location; crash reporting is off";
        return false;
      }
      dir_fd = OpenDatabase(database);
    }
  }
  if (dir_fd < 0)
    return false;

  // The first backtrace() loads the unwinder, which allocates; do it now
  // rather than in the handler.
  void* frame = nullptr;
  backtrace(&frame, 1);
  InitializeCrashKeys();

  if (!AcquireClaimForUpdate())
    return false;
  g_state.pending_dir_fd.store(dir_fd);
  g_state.notify_fd.store(notify_fd);
  ReserveSpareDescriptor();
  FormatHeaderLocked(type_name);
  StoreAnnotationsLocked(annotations);
  ReleaseClaim();
  UpdateCrashKeySnapshot();

  InstallAlternateSignalStackForCurrentThread();
  InstallSignalHandlers();
  pthread_atfork(nullptr, nullptr, ResetAfterFork);

  state.initialized = true;
  state.initial_client = initial_client;
  state.process_type = type_name;
  state.database = database;
  state.handoff_fd = handoff_fd;
  state.handler_pid = handler_pid;
  VLOG(1) << "Crash handler installed for " << type_name;

  if (initial_client)
    ScheduleUploadPendingReports();
  return true;
}

bool IsCrashpadInitialized() {
  ReporterState& state = GetReporterState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.initialized;
}

bool GetHandlerSocket(int* fd, pid_t* pid) {
  ReporterState& state = GetReporterState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.initialized || state.handler_pid <= 0) {
    *fd = -1;
    *pid = -1;
    return false;
  }
  *fd = state.handoff_fd;
  *pid = state.handler_pid;
  return true;
}

base::FilePath GetCrashpadDatabasePath() {
  ReporterState& state = GetReporterState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.database;
}

void SetFirstChanceExceptionHandler(FirstChanceHandler handler) {
  g_state.first_chance.store(handler);
}

void SetSystemCrashReporterForwarding(bool enabled) {
  g_state.forward_to_system.store(enabled);
}

void UpdateCrashKeySnapshot() {
  internal::UpdateCrashKeySnapshot();
}

void SetCrashKeyLengthLimit(std::string_view name, size_t limit) {
  internal::SetCrashKeyLengthLimit(name, limit);
}

void SetDefaultCrashKeyLengthLimit(size_t limit) {
  internal::SetDefaultCrashKeyLengthLimit(limit);
}

bool DumpWithoutCrashing() {
  ReporterState& state = GetReporterState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.initialized || !AcquireClaimForUpdate())
    return false;
  void* frames[kMaxFrames];
  const int frame_count = backtrace(frames, kMaxFrames);
  const bool written = WriteDump(0, nullptr, nullptr, frames, frame_count);
  internal::EndCrashKeySnapshotRead();
  FormatHeaderLocked(state.process_type);
  ReleaseClaim();
  // The dump may have used the spare.
  ReserveSpareDescriptor();
  // Key changes skipped while the dump read the snapshot.
  UpdateCrashKeySnapshot();
  return written;
}

bool InstallAlternateSignalStackForCurrentThread() {
  stack_t current = {};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
      current.ss_size >= kAltStackSize) {
    return true;
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // One guard page below the stack, so that overflowing it faults instead
  // of overwriting whatever lies there. Never unmapped: the thread may
  // still be using it when it ends.
  void* memory = mmap(nullptr, kAltStackSize + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) {
    LOG(ERROR) << "Cannot allocate a signal stack: "
               << base::safe_strerror(errno);
    return false;
  }
  mprotect(memory, page, PROT_NONE);
  stack_t stack = {};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    LOG(ERROR) << "Cannot install a signal stack: "
               << base::safe_strerror(errno);
    munmap(memory, kAltStackSize + page);
    return false;
  }
  return true;
}

}  // namespace crash_reporter

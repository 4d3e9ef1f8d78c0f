#ifndef CRASH_CRASHPAD_H_
#define CRASH_CRASHPAD_H_

#include <signal.h>
#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/posix/global_descriptors.h"

// The in-process crash handler.
//
// InitializeCrashpad() installs handlers for SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT and SIGTRAP, running on an alternate signal stack. On a
// crash the handler writes one dump file into the "pending" directory of
// the dump database (the client's crash dump location) and then re-raises
// the signal with its default disposition, so that the process still ends
// as killed by that signal. Everything the handler writes that can be known
// earlier (paths, the dump id, the process type, annotations, crash keys)
// is formatted in advance; at crash time it only uses async-signal-safe
// calls (no allocation, no stdio, no locks).
//
// Database layout, inside the crash dump location:
//   pending/<id>.dmp     dumps not uploaded yet
//   pending/.<id>.tmp    a dump being written (renamed when complete)
//   completed/<id>.dmp   dumps that were uploaded
//   uploads.log          one line per upload: "<unix time>,<upload id>,<id>"
//   client_id            the installation's id (written by the embedder)
//
// Child processes. There is no separate handler process: every process
// writes its own dumps, and the browser uploads them. The browser's
// handler socket (crash/handler_socket.h) is close-on-exec; the children
// it is handed to find it in base::GlobalDescriptors under kCrashDumpSignal
// (registered from CRASHDUMP_SIGNAL_FD for Node children, from the launch's
// shared files for the others). Through it a child gets a
// descriptor on the browser's pending directory when it installs its
// handler, so its dumps land in the browser's database even when the child
// would compute another location, and after writing a dump it tells the
// browser, which uploads it when uploading is on. A child whose handler
// does not answer writes into its own crash dump location. The
// "crashpad-handler-pid" switch says that crash reporting is on; its value
// (the browser's pid) is reported back by GetHandlerSocket().
//
// Dump file format (text, one record per line, fields separated by one
// space; in every field '%', ' ', control bytes and DEL are written as
// "%XX", see crash/crash_dump.h):
//
//   KESTRUNE-CRASH-DUMP 1             magic and format version
//   id <uuid>                         also the file name
//   process-type <type>               "browser" for the browser
//   pid <decimal>
//   time <unix seconds>
//   signal <number> <name>            "0 none" for DumpWithoutCrashing()
//   signal-code <si_code>
//   fault-address 0x<hex>             si_addr
//   fault-pc 0x<hex>                  the interrupted instruction, if known
//   annotation <name> <value>         per annotation (see below)
//   annotations-truncated             only when some did not fit
//   crash-key <name> <limit> <value>  per crash key with a value; the limit
//                                     is the key's size in bytes, "-" when
//                                     unknown
//   crash-keys-truncated              only when some did not fit
//   backtrace <count>
//   frame <index> 0x<hex>             return addresses, innermost first
//   end
//
// Annotations are the client's process simple annotations, plus "prod" and
// "ver" from the product name and version when the client gave none,
// "channel" when it is not empty, and "plat" = "Linux".
namespace crash_reporter {

// The switch that tells a child process that crash reporting is on.
inline constexpr char kCrashpadHandlerPidSwitch[] = "crashpad-handler-pid";
// The global descriptor key of the handler socket in child processes (the
// browser shares the socket with its children under it).
inline constexpr base::GlobalDescriptors::Key kCrashDumpSignal = 0;

// Installs the crash handler. `initial_client` is true in the browser,
// whose database is created here and whose pending uploads are started on
// a background thread (when the client consents and names an upload URL).
// In other processes the client decides through EnableBreakpadForProcess
// whether `process_type` reports at all. Calling it again only updates the
// process type. Returns false, with a log line, when there is no client,
// the process type does not report, or no database can be opened.
bool InitializeCrashpad(bool initial_client, const std::string& process_type);
bool IsCrashpadInitialized();

// The descriptor to hand to children and the pid of the process that uploads
// their dumps. False (both -1) before InitializeCrashpad() or without a
// handler; the descriptor alone is -1 in a child that was given none.
bool GetHandlerSocket(int* fd, pid_t* pid);

// The database directory, empty when not known.
base::FilePath GetCrashpadDatabasePath();

// Called before anything else for every crash signal; a true result means
// the signal was handled and execution continues. Must be signal-safe.
using FirstChanceHandler = bool (*)(int signo, siginfo_t* info, void* context);
void SetFirstChanceExceptionHandler(FirstChanceHandler handler);

// With forwarding off, a crash that was dumped produces no core dump, so
// the operating system's crash collector does not see it. On by default.
void SetSystemCrashReporterForwarding(bool enabled);

// Crash keys set after InitializeCrashpad() reach dumps once this is
// called; call it after changing keys (cheap, any thread).
void UpdateCrashKeySnapshot();
// The size limit a dump records for keys of this name (see the format).
void SetCrashKeyLengthLimit(std::string_view name, size_t limit);
void SetDefaultCrashKeyLengthLimit(size_t limit);

// Writes a dump of the calling thread without crashing; the next dump gets
// a new id. False before InitializeCrashpad() or when writing fails.
bool DumpWithoutCrashing();

// The handler uses an alternate stack so that a stack overflow can still
// be reported. Signal stacks are per thread: InitializeCrashpad() gives one
// to its calling thread; other long-lived threads may call this.
bool InstallAlternateSignalStackForCurrentThread();

}  // namespace crash_reporter

#endif  // CRASH_CRASHPAD_H_

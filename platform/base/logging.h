/*
 * Provides the logging and assertion macros over a temporary LogMessage. A macro first decides
 * whether the message is wanted, then builds the object, and the caller's << operands fill its
 * string stream. The temporary dies at the end of the full expression, so its destructor is the
 * first point where the text is complete. Severity threshold, destination, prefix items and
 * handler are set through free functions and not per message. Checks take the same route, with the
 * source text of the condition in place of a severity.
 */
#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <sstream>
#include <string>
#include <type_traits>

namespace logging {

using LogSeverity = int;
// VLOG(n) logs at severity -n, so more verbose levels go further down from here: VLOG(2) has
// severity -2.
constexpr LogSeverity LOGGING_VERBOSE = -1;
constexpr LogSeverity LOGGING_INFO = 0;
constexpr LogSeverity LOGGING_WARNING = 1;
constexpr LogSeverity LOGGING_ERROR = 2;
constexpr LogSeverity LOGGING_FATAL = 3;
// Covers INFO to FATAL, 0 to 3; the negative verbose severities are outside this range and must
// not index a table of this size.
constexpr LogSeverity LOGGING_NUM_SEVERITIES = 4;
#ifdef NDEBUG
// With NDEBUG a DFATAL message is an ordinary error; in other builds it has the fatal severity.
constexpr LogSeverity LOGGING_DFATAL = LOGGING_ERROR;
#else
constexpr LogSeverity LOGGING_DFATAL = LOGGING_FATAL;
#endif

// Destination flags. The system debug log has no separate sink here: it and
// standard error both end on standard error.
enum LoggingDestination : unsigned {
  LOG_NONE = 0,
  LOG_TO_FILE = 1 << 0,
  LOG_TO_SYSTEM_DEBUG_LOG = 1 << 1,
  LOG_TO_STDERR = 1 << 2,
  LOG_TO_ALL = LOG_TO_FILE | LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR,
  // Evaluates to 6: the file bit is clear, so default settings can leave log_file_path empty.
  LOG_DEFAULT = LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR,
};

enum LogLockingState { LOCK_LOG_FILE, DONT_LOCK_LOG_FILE };
enum OldFileDeletionState { DELETE_OLD_LOG_FILE, APPEND_TO_OLD_LOG_FILE };

struct LoggingSettings {
  unsigned logging_dest = LOG_DEFAULT;
  std::string log_file_path;
  LogLockingState lock_log = DONT_LOCK_LOG_FILE;
  OldFileDeletionState delete_old = APPEND_TO_OLD_LOG_FILE;
};

// Applies `settings`. Returns false when the log file cannot be opened; the
// previous destination then stays in force.
bool InitLogging(const LoggingSettings& settings);
void CloseLogFile();

unsigned GetLoggingDestination();
std::string GetLogFilePath();

void SetMinLogLevel(LogSeverity level);
LogSeverity GetMinLogLevel();
// Verbose level n is enabled when the minimum level is -n or lower.
int GetVlogVerbosity();
// The destination matters as well as the minimum level: with LOG_NONE and no handler, the tests
// expect false for ERROR but true for FATAL.
bool ShouldCreateLogMessage(LogSeverity severity);

// Four adjacent bools convert silently if swapped, so keep the order: process id, thread id,
// timestamp, tick count.
void SetLogItems(bool enable_process_id,
                 bool enable_thread_id,
                 bool enable_timestamp,
                 bool enable_tickcount);

// Handler that sees every message before it is written; returning true
// swallows it. Tests use it to observe logs.
using LogMessageHandlerFunction = bool (*)(LogSeverity severity,
                                           const char* file,
                                           int line,
                                           size_t message_start,
                                           const std::string& str);
// A plain function pointer cannot carry captures, so a handler has to reach its state through
// globals. Passing nullptr removes it.
void SetLogMessageHandler(LogMessageHandlerFunction handler);
LogMessageHandlerFunction GetLogMessageHandler();

const char* LogSeverityName(LogSeverity severity);

class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // Failed checks use this overload; `condition` is the stringized expression.
  LogMessage(const char* file, int line, const char* condition);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  // Returns an lvalue, which lets the first << on a temporary LogMessage pick the ordinary ostream
  // overloads.
  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }

 private:
  void Init(const char* file, int line);

  LogSeverity severity_;
  std::ostringstream stream_;
  size_t message_start_ = 0;
  // Only the pointer is kept, so the string must outlive the message; __FILE__ literals do.
  const char* file_;
  const int line_;
};

// Makes `cond ? (void)0 : voidify & stream` well formed.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

// Streams values that have an output operator; others print as "?" so that
// CHECK_EQ works on any comparable type.
template <typename T>
struct PrintableRef {
  // Refers to the operand without copying it. A temporary operand lives until the end of the full
  // expression, which covers the streaming in the check macros.
  const T& value;
};
template <typename T>
PrintableRef<T> Printable(const T& value) {
  return {value};
}
template <typename T>
std::ostream& operator<<(std::ostream& os, const PrintableRef<T>& p) {
  if constexpr (requires(std::ostream& o, const T& v) { o << v; }) {
    // Pointers print as addresses, except char pointers, which print as text. Without the cast an
    // unsigned char* would be read as a C string too.
    if constexpr (std::is_pointer_v<T> &&
                  !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>,
                                  char>) {
      return os << static_cast<const void*>(p.value);
    } else {
      return os << p.value;
    }
  } else if constexpr (std::is_enum_v<T>) {
    // Scoped enums land here, having no implicit conversion to an integer. The cast also makes a
    // char-sized enum print as a number.
    return os << static_cast<long long>(p.value);
  } else {
    return os << "?";
  }
}

// Async-signal-tolerant: formats nothing, writes straight to stderr.
void RawLog(int level, const char* message);

}  // namespace logging

#define KESTRUNE_LOG_STREAM(severity) \
  ::logging::LogMessage(__FILE__, __LINE__, ::logging::LOGGING_##severity).stream()

#define LOG_IS_ON(severity) \
  (::logging::ShouldCreateLogMessage(::logging::LOGGING_##severity))

// & binds looser than << but tighter than ?:, so operands written after the macro attach to the
// stream and are evaluated only when the condition holds. Both branches are void, as ?: requires.
#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::logging::LogMessageVoidify() & (stream)

#define LOG(severity) LAZY_STREAM(KESTRUNE_LOG_STREAM(severity), LOG_IS_ON(severity))
// The severity is tested first, so `condition` is not evaluated when that severity is off.
#define LOG_IF(severity, condition) \
  LAZY_STREAM(KESTRUNE_LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

#define VLOG_IS_ON(verbose_level) \
  ((verbose_level) <= ::logging::GetVlogVerbosity())
#define VLOG(verbose_level)                                               \
  LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)) \
                  .stream(),                                              \
              VLOG_IS_ON(verbose_level))

#define PLOG(severity) LOG(severity)

// No severity test is involved, so checks stay active at any minimum level and in NDEBUG builds.
#define KESTRUNE_CHECK_WITH_TEXT(condition, text)                    \
  (condition) ? (void)0                                                \
              : ::logging::LogMessageVoidify() &                       \
                    ::logging::LogMessage(__FILE__, __LINE__, text).stream()

#define CHECK(condition) KESTRUNE_CHECK_WITH_TEXT(condition, #condition)

// A failing check evaluates `a` and `b` a second time to print them, so operands should have no
// side effects. CHECK_EQ(value, 4) with value 3 yields the text "value == 4" followed by "(3 vs.
// 4) ".
#define KESTRUNE_CHECK_OP(enabled, a, b, op)                              \
  KESTRUNE_CHECK_WITH_TEXT(!(enabled) || ((a)op(b)), #a " " #op " " #b)   \
      << "(" << ::logging::Printable(a) << " vs. " << ::logging::Printable(b) \
      << ") "
#define CHECK_EQ(a, b) KESTRUNE_CHECK_OP(true, a, b, ==)
#define CHECK_NE(a, b) KESTRUNE_CHECK_OP(true, a, b, !=)
#define CHECK_LE(a, b) KESTRUNE_CHECK_OP(true, a, b, <=)
#define CHECK_LT(a, b) KESTRUNE_CHECK_OP(true, a, b, <)
#define CHECK_GE(a, b) KESTRUNE_CHECK_OP(true, a, b, >=)
#define CHECK_GT(a, b) KESTRUNE_CHECK_OP(true, a, b, >)

#ifdef NDEBUG
#define DCHECK_IS_ON() false
#else
#define DCHECK_IS_ON() true
#endif

// When DCHECKs are off, !false short-circuits the test: the condition must still compile but is
// never evaluated.
#define DCHECK(condition) \
  KESTRUNE_CHECK_WITH_TEXT(!DCHECK_IS_ON() || (condition), #condition)
#define DCHECK_EQ(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, ==)
#define DCHECK_NE(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, !=)
#define DCHECK_LE(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, <=)
#define DCHECK_LT(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, <)
#define DCHECK_GE(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, >=)
#define DCHECK_GT(a, b) KESTRUNE_CHECK_OP(DCHECK_IS_ON(), a, b, >)
#define DLOG(severity) LOG_IF(severity, DCHECK_IS_ON())
#define DVLOG(verbose_level) \
  LAZY_STREAM(::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)) \
                  .stream(),                                              \
              DCHECK_IS_ON() && VLOG_IS_ON(verbose_level))

#define NOTREACHED() CHECK(false) << "NOTREACHED: "

#define RAW_LOG(severity, message) \
  ::logging::RawLog(::logging::LOGGING_##severity, message)
// The text is joined from literals at compile time, so nothing is formatted or allocated here.
// Being a statement, it accepts no << operands.
#define RAW_CHECK(condition)                                       \
  do {                                                             \
    if (!(condition))                                              \
      ::logging::RawLog(::logging::LOGGING_FATAL,                  \
                        "Check failed: " #condition "\n");         \
  } while (0)

#endif  // BASE_LOGGING_H_

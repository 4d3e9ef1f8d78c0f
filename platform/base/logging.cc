/*
 * Builds log lines and delivers them to a handler, stderr or a file. A LogMessage writes its
 * prefix on construction, collects streamed text, and sends the finished line from its destructor,
 * which aborts the process for fatal severity. The destination, file path and descriptor are
 * guarded by LogMutex(), while the level, prefix switches and handler are atomics read without it.
 * RawLog() skips all of this except the minimum level and writes straight to stderr.
 */
#include "base/logging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace logging {
namespace {

// Allocated on first use and never freed, so messages logged during process exit still find a live
// mutex.
std::mutex& LogMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Guarded by LogMutex().
unsigned g_destination = LOG_DEFAULT;
std::string* g_log_file_path = nullptr;
// -1 means that no file is open, and file output is then skipped.
int g_log_fd = -1;
bool g_lock_log = false;

// Negative levels are verbose ones, so a lower minimum lets more through.
std::atomic<int> g_min_log_level{LOGGING_INFO};
std::atomic<bool> g_log_process_id{false};
std::atomic<bool> g_log_thread_id{false};
std::atomic<bool> g_log_timestamp{true};
std::atomic<bool> g_log_tickcount{false};
std::atomic<LogMessageHandlerFunction> g_handler{nullptr};

// Indexed by severity, so the order must match the severity constants and the length
// LOGGING_NUM_SEVERITIES.
const char* const kSeverityNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};

// write() may accept only part of the data, so the loop moves on by what was taken. An interrupted
// call is retried; another error drops the rest silently.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The result points into `file`: "a/b/c.cc" gives "c.cc", and a name without a slash comes back
// whole.
const char* BaseName(const char* file) {
  const char* slash = strrchr(file, '/');
  return slash ? slash + 1 : file;
}

}  // namespace

const char* LogSeverityName(LogSeverity severity) {
  if (severity >= 0 && severity < LOGGING_NUM_SEVERITIES)
    return kSeverityNames[severity];
  return "VERBOSE";
}

bool InitLogging(const LoggingSettings& settings) {
  std::lock_guard<std::mutex> lock(LogMutex());
  // The new file is opened before any setting changes, so an empty path or a failed open returns
  // false with the previous logging still working.
  int new_fd = -1;
  if (settings.logging_dest & LOG_TO_FILE) {
    if (settings.log_file_path.empty())
      return false;
    // O_APPEND puts each write at the current end of the file, so processes sharing it do not
    // overwrite each other. O_CLOEXEC keeps the descriptor out of programs started with exec.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    if (settings.delete_old == DELETE_OLD_LOG_FILE)
      flags |= O_TRUNC;
    new_fd = open(settings.log_file_path.c_str(), flags, 0644);
    if (new_fd < 0)
      return false;
  }
  if (g_log_fd >= 0)
    close(g_log_fd);
  g_log_fd = new_fd;
  g_destination = settings.logging_dest;
  delete g_log_file_path;
  g_log_file_path = (settings.logging_dest & LOG_TO_FILE)
                        ? new std::string(settings.log_file_path)
                        : nullptr;
  g_lock_log = settings.lock_log == LOCK_LOG_FILE;
  return true;
}

// Leaves the destination and path as they were, so GetLoggingDestination() can still report
// LOG_TO_FILE while nothing reaches the file until the next InitLogging().
void CloseLogFile() {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (g_log_fd >= 0)
    close(g_log_fd);
  g_log_fd = -1;
}

unsigned GetLoggingDestination() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return g_destination;
}

// The copy is made under the lock, because InitLogging() deletes the stored string.
std::string GetLogFilePath() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return g_log_file_path ? *g_log_file_path : std::string();
}

void SetMinLogLevel(LogSeverity level) {
  // Capped so that no setting can filter out fatal messages.
  g_min_log_level = std::min(LOGGING_FATAL, level);
}

LogSeverity GetMinLogLevel() {
  return g_min_log_level;
}

int GetVlogVerbosity() {
  // A minimum level of -2 gives verbosity 2; levels above INFO all give -1.
  return std::max(-1, LOGGING_INFO - GetMinLogLevel());
}

bool ShouldCreateLogMessage(LogSeverity severity) {
  // Tested first because it is a plain atomic read, while the last test may take the mutex.
  if (severity < g_min_log_level)
    return false;
  // Fatal messages must always be built so the process can end with them.
  if (severity >= LOGGING_FATAL)
    return true;
  return g_handler.load() != nullptr || GetLoggingDestination() != LOG_NONE;
}

void SetLogItems(bool enable_process_id,
                 bool enable_thread_id,
                 bool enable_timestamp,
                 bool enable_tickcount) {
  g_log_process_id = enable_process_id;
  g_log_thread_id = enable_thread_id;
  g_log_timestamp = enable_timestamp;
  g_log_tickcount = enable_tickcount;
}

void SetLogMessageHandler(LogMessageHandlerFunction handler) {
  g_handler = handler;
}

LogMessageHandlerFunction GetLogMessageHandler() {
  return g_handler;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), file_(file), line_(line) {
  Init(file, line);
}

// Used for failed conditions; the severity is fixed at fatal, so destroying the message ends the
// process.
LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOGGING_FATAL), file_(file), line_(line) {
  Init(file, line);
  stream_ << "Check failed: " << condition << ". ";
}

void LogMessage::Init(const char* file, int line) {
  // Line prefix: [pid:tid:MMDD/HHMMSS.uuuuuu:ticks:SEVERITY:file(line)]
  stream_ << '[';
  if (g_log_process_id)
    stream_ << getpid() << ':';
  if (g_log_thread_id)
    stream_ << static_cast<long>(syscall(SYS_gettid)) << ':';
  if (g_log_timestamp) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    char buf[32];
    // tm_mon counts from 0, hence the + 1. 9 March, 14:05:07 and 123 microseconds gives
    // "0309/140507.000123:".
    snprintf(buf, sizeof(buf), "%02d%02d/%02d%02d%02d.%06ld:", local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
             static_cast<long>(tv.tv_usec));
    stream_ << buf;
  }
  if (g_log_tickcount) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Microseconds on the monotonic clock: 2 s and 5000 ns give 2000005.
    stream_ << (static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000)
            << ':';
  }
  if (severity_ >= 0)
    stream_ << LogSeverityName(severity_);
  else
    stream_ << "VERBOSE" << -severity_;
  stream_ << ':' << BaseName(file) << '(' << line << ")] ";
  // Marks where the caller's text begins, so a handler can tell it from the prefix.
  message_start_ = stream_.str().size();
}

LogMessage::~LogMessage() {
  stream_ << '\n';
  std::string str = stream_.str();

  LogMessageHandlerFunction handler = g_handler;
  // Runs without LogMutex() held, so a handler may call functions here that take it. Returning
  // true means the message was consumed and skips the normal output.
  bool handled = handler &&
                 handler(severity_, file_, line_, message_start_, str);
  if (!handled) {
    std::lock_guard<std::mutex> lock(LogMutex());
    // With LOG_NONE a fatal message still goes to stderr, so the process does not end without a
    // word.
    if ((g_destination & (LOG_TO_STDERR | LOG_TO_SYSTEM_DEBUG_LOG)) ||
        (severity_ >= LOGGING_FATAL && g_destination == LOG_NONE)) {
      WriteAll(STDERR_FILENO, str.data(), str.size());
    }
    if ((g_destination & LOG_TO_FILE) && g_log_fd >= 0) {
      // Processes sharing one log file take an advisory lock so lines from
      // different processes never interleave.
      if (g_lock_log)
        flock(g_log_fd, LOCK_EX);
      WriteAll(g_log_fd, str.data(), str.size());
      if (g_lock_log)
        flock(g_log_fd, LOCK_UN);
    }
  }

  if (severity_ >= LOGGING_FATAL) {
    // A handler that consumed the message kept it from the output above, so it is written here
    // before the abort.
    if (handled)
      WriteAll(STDERR_FILENO, str.data(), str.size());
    abort();
  }
}

// Takes no lock and allocates nothing, so it works even while LogMutex() is held.
void RawLog(int level, const char* message) {
  if (level >= g_min_log_level.load(std::memory_order_relaxed) && message) {
    WriteAll(STDERR_FILENO, message, strlen(message));
    size_t len = strlen(message);
    // The length test comes first so that an empty message does not read before its start; it
    // prints as a bare newline.
    if (len == 0 || message[len - 1] != '\n')
      WriteAll(STDERR_FILENO, "\n", 1);
  }
  // Outside the level test, so a fatal call aborts even when `message` is null.
  if (level >= LOGGING_FATAL)
    abort();
}

}  // namespace logging

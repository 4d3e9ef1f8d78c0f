/*
 * Supplies the crash tests with a forked-child runner, dump directory listings, a configurable
 * client and a small HTTP server on the loopback interface. The server's Start() opens a listening
 * socket and launches one thread, which accepts connections in turn, records the raw bytes of each
 * request and sends a prepared response. Stop() joins that thread, after which the recorded
 * requests no longer change. ParseHttpRequest() splits such a recording into headers and body, and
 * ParseMultipart() splits a form body into its parts.
 */
#include "crash/test_support/crash_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "base/files/file_enumerator.h"
#include "base/posix/eintr_wrapper.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"

namespace crash_reporter::test {

namespace {

// Only a guard against hangs, never an expectation about speed.
constexpr int kHangGuardSeconds = 60;

// Splits the delay because nanosleep() requires the nanoseconds to stay below one second: 1500 ms
// becomes 1 s and 500,000,000 ns. A signal may cut the sleep short, which merely makes the polling
// caller look again sooner.
void SleepMs(long ms) {
  struct timespec delay = {ms / 1000, (ms % 1000) * 1000 * 1000};
  nanosleep(&delay, nullptr);
}

}  // namespace

// Returns the raw wait status, to be read with the W* macros, or nothing when fork() or waitpid()
// fails. The body is expected to crash or call _exit() itself.
std::optional<int> RunInChild(const std::function<void()>& body,
                              pid_t* child_pid) {
  // Buffered output would otherwise be copied into the child and could be printed twice.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    return std::nullopt;
  // Runs in both processes: the parent stores the real pid, while the child stores 0 in its own
  // copy of the variable.
  if (child_pid)
    *child_pid = pid;
  if (pid == 0) {
    // The crashes are intended, so they should not leave core files behind.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    body();
    // Returning instead would let the child carry on with the rest of the test and the test
    // runner.
    _exit(kChildDidNotCrash);
  }
  int status = 0;
  // waitpid() has no timeout, so the child is polled every 10 ms; a result of 0 means it is still
  // running.
  for (int waited_ms = 0;; waited_ms += 10) {
    const pid_t done = HANDLE_EINTR(waitpid(pid, &status, WNOHANG));
    if (done == pid)
      return status;
    if (done < 0)
      return std::nullopt;
    // After roughly 60 seconds of sleeping the child is killed and reaped with a blocking wait.
    // The caller then sees SIGKILL in the status instead of hanging.
    if (waited_ms > kHangGuardSeconds * 1000) {
      kill(pid, SIGKILL);
      HANDLE_EINTR(waitpid(pid, &status, 0));
      return status;
    }
    SleepMs(10);
  }
}

std::string DescribeWaitStatus(int status) {
  if (WIFSIGNALED(status))
    return "killed by signal " + base::NumberToString(WTERMSIG(status));
  if (WIFEXITED(status))
    return "exited with " + base::NumberToString(WEXITSTATUS(status));
  return "status " + base::NumberToString(status);
}

// Looks at *.dmp files directly in the directory, not below it. Sorting makes the result
// independent of the order in which the file system lists them.
std::vector<base::FilePath> ListDumps(const base::FilePath& dir) {
  std::vector<base::FilePath> dumps;
  base::FileEnumerator files(dir, false, base::FileEnumerator::FILES, "*.dmp");
  for (base::FilePath path = files.Next(); !path.empty(); path = files.Next())
    dumps.push_back(path);
  std::sort(dumps.begin(), dumps.end());
  return dumps;
}

// Has no name filter and includes directories, so leftovers that ListDumps() would skip show up
// here.
std::vector<std::string> ListEntries(const base::FilePath& dir) {
  std::vector<std::string> names;
  base::FileEnumerator entries(
      dir, false,
      base::FileEnumerator::FILES | base::FileEnumerator::DIRECTORIES);
  for (base::FilePath path = entries.Next(); !path.empty();
       path = entries.Next()) {
    names.push_back(path.BaseName().value());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TestCrashReporterClient::TestCrashReporterClient(const base::FilePath& database)
    : database_(database) {}

TestCrashReporterClient::~TestCrashReporterClient() = default;

void TestCrashReporterClient::GetProductNameAndVersion(
    const char** product_name,
    const char** version) {
  *product_name = "TestProduct";
  *version = "1.2.3";
}

bool TestCrashReporterClient::GetCrashDumpLocation(base::FilePath* crash_dir) {
  // An empty path lets a test play a client that has no place for dumps.
  if (database_.empty())
    return false;
  *crash_dir = database_;
  return true;
}

bool TestCrashReporterClient::GetCollectStatsConsent() {
  return consent;
}

bool TestCrashReporterClient::GetShouldRateLimit() {
  return rate_limit;
}

bool TestCrashReporterClient::GetShouldCompressUploads() {
  return compress;
}

void TestCrashReporterClient::GetProcessSimpleAnnotations(
    std::map<std::string, std::string>* out) {
  // Replaces entries of the same name and leaves the rest of the map alone.
  for (const auto& [name, value] : annotations)
    (*out)[name] = value;
}

std::string TestCrashReporterClient::GetUploadUrl() {
  return upload_url;
}

// Other types, such as "relauncher", are refused. The browser's empty type gets false too, yet the
// tests expect its handler to install, so this answer must not decide for the browser.
bool TestCrashReporterClient::EnableBreakpadForProcess(
    const std::string& process_type) {
  return process_type == "renderer" || process_type == "utility";
}

// The length is computed from the body, so the response is complete: a body of "ok" is announced
// as Content-Length: 2.
TestHttpServer::TestHttpServer(int status_code, std::string body)
    : response_("HTTP/1.1 " + base::NumberToString(status_code) +
                " Whatever\r\nContent-Type: text/plain\r\nContent-Length: " +
                base::NumberToString(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body) {}

// Sends the given bytes as they are, which allows malformed or truncated responses. With keep_open
// the connection then stays up until the client closes it.
TestHttpServer::TestHttpServer(std::string raw_response, bool keep_open)
    : response_(std::move(raw_response)), keep_open_(keep_open) {}

// Destroying a thread that is still joinable would terminate the program.
TestHttpServer::~TestHttpServer() {
  Stop();
}

bool TestHttpServer::Start() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0)
    return false;
  // The port stays 0, so the kernel picks a free one and getsockname() reads it back. Tests
  // running in parallel thus do not collide.
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listen_fd_, 8) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) !=
          0) {
    // The socket stays open here and is closed by Stop(), which copes with a thread that never
    // started.
    return false;
  }
  port_ = ntohs(address.sin_port);
  // Started last, because Serve() uses the listening socket from its first step.
  thread_ = std::thread(&TestHttpServer::Serve, this);
  return true;
}

// The thread is joined before the socket is closed, since Serve() still polls it. A second call
// finds nothing left to do.
void TestHttpServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
  }
}

void TestHttpServer::Serve() {
  for (;;) {
    pollfd entry = {listen_fd_, POLLIN, 0};
    // The 20 ms timeout bounds how long an idle server takes to notice stop_.
    const int ready = HANDLE_EINTR(poll(&entry, 1, 20));
    if (ready == 1) {
      const int fd =
          HANDLE_EINTR(accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
      if (fd >= 0) {
        // Counted before anything is read, so a client that connects and sends nothing is
        // included.
        ++connections_;
        HandleConnection(fd);
        close(fd);
      }
      continue;
    }
    // Only once nothing is queued, so that a connection made just before
    // Stop() is still seen.
    if (stop_)
      return;
  }
}

// Reads until the head and the announced body are in. The target size is unknown until the blank
// line arrives, which may take several reads.
void TestHttpServer::HandleConnection(int fd) {
  std::string raw;
  char buffer[4096];
  std::optional<size_t> wanted;
  while (!wanted || raw.size() < *wanted) {
    pollfd entry = {fd, POLLIN, 0};
    if (HANDLE_EINTR(poll(&entry, 1, kHangGuardSeconds * 1000)) != 1)
      break;
    const ssize_t received = HANDLE_EINTR(recv(fd, buffer, sizeof(buffer), 0));
    if (received <= 0)
      break;
    raw.append(buffer, static_cast<size_t>(received));
    if (!wanted) {
      const size_t head_end = raw.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::optional<HttpRequest> head =
            ParseHttpRequest(raw.substr(0, head_end + 4));
        size_t content_length = 0;
        if (head && head->headers.count("content-length"))
          base::StringToSizeT(head->headers["content-length"], &content_length);
        // With the blank line at offset 100 and a Content-Length of 20, reading stops at 100 + 4 +
        // 20 = 124 bytes. Without that header the request ends after the head.
        wanted = head_end + 4 + content_length;
      }
    }
  }
  // Also reached after a timeout or an early hang-up, so a recorded request may be incomplete.
  requests_.push_back(raw);
  // MSG_NOSIGNAL keeps a client that has already gone from killing the test process with SIGPIPE.
  send(fd, response_.data(), response_.size(), MSG_NOSIGNAL);
  if (!keep_open_)
    return;
  // Until the client hangs up.
  for (;;) {
    pollfd entry = {fd, POLLIN, 0};
    if (HANDLE_EINTR(poll(&entry, 1, kHangGuardSeconds * 1000)) != 1 ||
        HANDLE_EINTR(recv(fd, buffer, sizeof(buffer), 0)) <= 0) {
      return;
    }
  }
}

// Needs the blank line after the head and a colon in each header line, otherwise returns nothing.
// The body is whatever follows and is not checked against Content-Length.
std::optional<HttpRequest> ParseHttpRequest(const std::string& raw) {
  const size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos)
    return std::nullopt;
  HttpRequest request;
  std::string head = raw.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  request.request_line = head.substr(0, line_end);
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    std::string line =
        head.substr(start, line_end == std::string::npos ? std::string::npos
                                                         : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      return std::nullopt;
    // "Content-Length: 20" is stored as "content-length" with the value "20", so lookups must use
    // lower case. The last of several equal names wins.
    request.headers[base::ToLowerASCII(line.substr(0, colon))] = std::string(
        base::TrimWhitespaceASCII(line.substr(colon + 1), base::TRIM_ALL));
  }
  request.body = raw.substr(head_end + 4);
  return request;
}

// Deliberately strict: the body must begin with the delimiter, and nothing may follow the closing
// one. Anything else gives no result rather than a partial list.
std::optional<std::vector<FormPart>> ParseMultipart(
    const std::string& body,
    const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  std::vector<FormPart> parts;
  size_t pos = body.find(delimiter);
  if (pos != 0)
    return std::nullopt;
  for (;;) {
    pos += delimiter.size();
    if (body.compare(pos, 4, "--\r\n") == 0 && pos + 4 == body.size())
      return parts;
    if (body.compare(pos, 2, "\r\n") != 0)
      return std::nullopt;
    pos += 2;
    const size_t head_end = body.find("\r\n\r\n", pos);
    // The line break before a delimiter belongs to the delimiter, not to the value, so it is part
    // of the search.
    const size_t next = body.find("\r\n" + delimiter, pos);
    if (head_end == std::string::npos || next == std::string::npos ||
        head_end > next) {
      return std::nullopt;
    }
    FormPart part;
    std::string head = body.substr(pos, head_end - pos);
    for (const std::string& line : [&] {
           std::vector<std::string> lines;
           size_t start = 0;
           for (;;) {
             size_t end = head.find("\r\n", start);
             // On the last line end is npos; the resulting huge count is cut down by substr() to
             // the rest of the head.
             lines.push_back(head.substr(start, end - start));
             if (end == std::string::npos)
               return lines;
             start = end + 2;
           }
         }()) {
      const std::string lower = base::ToLowerASCII(line);
      if (base::StartsWith(lower, "content-disposition: form-data;")) {
        const size_t name = line.find("name=\"");
        if (name == std::string::npos)
          return std::nullopt;
        // The 6 skips name=" and the 10 below skips filename=", so each value runs up to its
        // closing quote.
        part.name = line.substr(name + 6, line.find('"', name + 6) - name - 6);
        const size_t filename = line.find("filename=\"");
        if (filename != std::string::npos) {
          part.filename = line.substr(
              filename + 10, line.find('"', filename + 10) - filename - 10);
        }
      } else if (base::StartsWith(lower, "content-type:")) {
        part.content_type = std::string(
            base::TrimWhitespaceASCII(line.substr(13), base::TRIM_ALL));
      }
    }
    // With head_end at 50 and next at 60, the value is the 6 bytes from offset 54.
    part.value = body.substr(head_end + 4, next - head_end - 4);
    parts.push_back(std::move(part));
    // Steps over the line break so that pos is on the delimiter again, as the top of the loop
    // expects.
    pos = next + 2;
  }
}

}  // namespace crash_reporter::test

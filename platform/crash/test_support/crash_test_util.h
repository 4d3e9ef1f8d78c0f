#ifndef CRASH_TEST_SUPPORT_CRASH_TEST_UTIL_H_
#define CRASH_TEST_SUPPORT_CRASH_TEST_UTIL_H_

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_path.h"
#include "crash/crash_reporter_client.h"

namespace crash_reporter::test {

// Exit codes a child uses to report that its set-up failed, so that the
// parent can tell that apart from the crash it expects.
inline constexpr int kChildSetupFailed = 90;
inline constexpr int kChildDidNotCrash = 91;

// Runs `body` in a forked child (core dumps off) and returns its wait
// status (and its pid in `child_pid`, when given). A child that returns
// from `body` exits with kChildDidNotCrash. A child still running after a
// generous hang guard is killed, which the status then shows. Returns
// nullopt when fork fails.
std::optional<int> RunInChild(const std::function<void()>& body,
                              pid_t* child_pid = nullptr);

// "killed by SIGSEGV", "exited with 91", ... for failure messages.
std::string DescribeWaitStatus(int status);

// The "*.dmp" files directly in `dir`, sorted.
std::vector<base::FilePath> ListDumps(const base::FilePath& dir);
// Every entry directly in `dir` (names), sorted.
std::vector<std::string> ListEntries(const base::FilePath& dir);

// A client with settable answers.
class TestCrashReporterClient : public CrashReporterClient {
 public:
  explicit TestCrashReporterClient(const base::FilePath& database);
  ~TestCrashReporterClient() override;

  bool consent = false;
  std::string upload_url;
  bool rate_limit = false;
  bool compress = false;
  std::map<std::string, std::string> annotations;

  void GetProductNameAndVersion(const char** product_name,
                                const char** version) override;
  bool GetCrashDumpLocation(base::FilePath* crash_dir) override;
  bool GetCollectStatsConsent() override;
  bool GetShouldRateLimit() override;
  bool GetShouldCompressUploads() override;
  void GetProcessSimpleAnnotations(
      std::map<std::string, std::string>* annotations) override;
  std::string GetUploadUrl() override;
  bool EnableBreakpadForProcess(const std::string& process_type) override;

 private:
  const base::FilePath database_;
};

// An HTTP server on 127.0.0.1 that answers every request with one fixed
// response, in a thread of its own. Requests are kept whole (head and
// body, as far as Content-Length says).
class TestHttpServer {
 public:
  TestHttpServer(int status_code, std::string body);
  // Sends `raw_response` as it is; with `keep_open` the connection stays
  // open until the client closes it.
  TestHttpServer(std::string raw_response, bool keep_open);
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  ~TestHttpServer();

  bool Start();
  // Stops serving; connections already queued are still counted.
  void Stop();
  uint16_t port() const { return port_; }
  // Valid after Stop().
  const std::vector<std::string>& requests() const { return requests_; }
  int connections() const { return connections_; }

 private:
  void Serve();
  void HandleConnection(int fd);

  const std::string response_;
  const bool keep_open_ = false;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<std::string> requests_;
  int connections_ = 0;
};

struct HttpRequest {
  std::string request_line;
  std::map<std::string, std::string> headers;  // Lower-case names.
  std::string body;
};
std::optional<HttpRequest> ParseHttpRequest(const std::string& raw);

struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string content_type;
  std::string value;
};
// Splits a multipart/form-data body; nullopt when it is not well formed.
std::optional<std::vector<FormPart>> ParseMultipart(
    const std::string& body,
    const std::string& boundary);

}  // namespace crash_reporter::test

#endif  // CRASH_TEST_SUPPORT_CRASH_TEST_UTIL_H_

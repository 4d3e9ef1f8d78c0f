#ifndef SHELL_BROWSER_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_
#define SHELL_BROWSER_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/time/time.h"

// The native half of the crashReporter module, as plain C++: the binding
// "kestrune_browser_crash_reporter" converts arguments and results and
// calls these; the checks and defaults of the JavaScript start() are here
// too (ResolveStartOptions), so the script side can stay thin.
namespace kestrune::api::crash_reporter {

using StringMap = std::map<std::string, std::string>;

// Messages of the JavaScript half.
inline constexpr char kSubmitUrlRequiredError[] =
    "submitURL must be specified when uploadToServer is true";
inline constexpr char kUncompressedUploadDeprecation[] =
    "Sending uncompressed crash reports is deprecated and will be removed in "
    "a future version of Kestrune. Set { compress: true } to opt-in to the "
    "new behavior. Crash reports will be uploaded gzipped, which most crash "
    "reporting servers support.";
inline constexpr char kGetUploadToServerMainProcessError[] =
    "getUploadToServer can only be called from the main process";
inline constexpr char kSetUploadToServerMainProcessError[] =
    "setUploadToServer can only be called from the main process";

// Starts crash reporting; only the first call in a process does anything.
// Sets the client's upload URL, consent, rate limit, compression and global
// annotations, sets every `extra` entry as a crash key, and installs the
// crash handler, as the browser when the "type" switch is empty, named
// "node" when `is_node_process`, else by the "type" switch. With
// `ignore_system_crash_handler` crashes do not reach the system's own
// crash collector.
void Start(const std::string& submit_url,
           bool upload_to_server,
           bool ignore_system_crash_handler,
           bool rate_limit,
           bool compress,
           const StringMap& global_extra,
           const StringMap& extra,
           bool is_node_process);
bool IsStarted();

void AddExtraParameter(const std::string& key, const std::string& value);
void RemoveExtraParameter(const std::string& key);
// The crash keys that hold a value.
StringMap GetParameters();

struct UploadedReport {
  base::Time date;  // Null for a report not uploaded yet.
  std::string id;   // Empty likewise.
};
// The combined upload log and dump database of the crash-dumps directory,
// newest first.
std::vector<UploadedReport> GetUploadedReports();
// The report with the newest date (an undated one counts as time 0), or
// none when there is no report.
std::optional<UploadedReport> GetLastCrashReport();

// The client's consent; turning it on after start() also uploads what is
// pending.
void SetUploadToServer(bool upload_to_server);
bool GetUploadToServer();

// What crashReporter.start(options) reads, with its defaults; unset
// optionals are absent options.
struct StartOptions {
  StartOptions();
  StartOptions(const StartOptions&);
  StartOptions& operator=(const StartOptions&);
  ~StartOptions();

  std::optional<std::string> product_name;  // Default: the app's name.
  std::optional<std::string> company_name;
  StringMap extra;
  StringMap global_extra;
  bool ignore_system_crash_handler = false;
  std::string submit_url;
  bool upload_to_server = true;
  bool rate_limit = false;
  bool compress = true;
};

// The arguments of Start() for `options`.
struct StartArguments {
  StartArguments();
  StartArguments(const StartArguments&);
  StartArguments& operator=(const StartArguments&);
  ~StartArguments();

  std::string submit_url;
  bool upload_to_server = false;
  bool ignore_system_crash_handler = false;
  bool rate_limit = false;
  bool compress = false;
  // "_productName", "_version", "_companyName" (when given), then the
  // caller's global extra, which overrides them.
  StringMap global_annotations;
  StringMap extra;
};

// The script side's start(): false with `error` = kSubmitUrlRequiredError
// when uploading without an address; `deprecation` gets
// kUncompressedUploadDeprecation when uploading uncompressed (else stays
// empty). `options` is not changed: the company name goes into the
// result only.
bool ResolveStartOptions(const StartOptions& options,
                         const std::string& app_name,
                         const std::string& app_version,
                         StartArguments* arguments,
                         std::string* error,
                         std::string* deprecation);

}  // namespace kestrune::api::crash_reporter

// The binding "kestrune_common_crashpad_support": what a Node child needs to
// join this process's crash handling (CRASHDUMP_SIGNAL_FD and
// CRASHPAD_HANDLER_PID). -1 before crash reporting starts.
namespace kestrune::api::crashpad_support {

int GetCrashdumpSignalFD();
int GetCrashpadHandlerPID();

}  // namespace kestrune::api::crashpad_support

#endif  // SHELL_BROWSER_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_

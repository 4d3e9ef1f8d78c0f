#ifndef SHELL_COMMON_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_
#define SHELL_COMMON_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_

#include <map>
#include <string>
#include <vector>

#include "base/time/time.h"

// The native half of the crashReporter module, as plain C++: the binding
// "kestrune_browser_crash_reporter" converts arguments and results and
// calls these. Defaults and checks of start() live in the script half.
namespace kestrune::api::crash_reporter {

using StringMap = std::map<std::string, std::string>;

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
// The client's consent; turning it on after start() also uploads what is
// pending.
void SetUploadToServer(bool upload_to_server);
bool GetUploadToServer();

}  // namespace kestrune::api::crash_reporter

// The binding "kestrune_common_crashpad_support": what a Node child needs to
// join this process's crash handling (CRASHDUMP_SIGNAL_FD and
// CRASHPAD_HANDLER_PID). -1 before crash reporting starts.
namespace kestrune::api::crashpad_support {

int GetCrashdumpSignalFD();
int GetCrashpadHandlerPID();

}  // namespace kestrune::api::crashpad_support

#endif  // SHELL_COMMON_API_KESTRUNE_API_CRASH_REPORTER_NATIVE_H_

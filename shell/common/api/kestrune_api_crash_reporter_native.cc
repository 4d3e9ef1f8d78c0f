/*
 * Configures the process-wide crash reporter client, installs the crash handler and reads back
 * crash keys and upload history. Start() is the hinge: it fills the client, then sets the crash
 * keys, then installs the handler, and a process-wide flag makes later calls return at once.
 * Consent lives in the client and extra parameters in the crash key store, so neither is kept
 * here. The crashpad_support functions ask the installed handler for its socket and process id.
 */
#include "shell/common/api/kestrune_api_crash_reporter_native.h"

#include <stdint.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/path_service.h"
#include "content/public/common/content_switches.h"
#include "crash/crash_upload.h"
#include "crash/crash_upload_list.h"
#include "crash/crashpad.h"
#include "shell/common/crash_keys.h"
#include "shell/common/kestrune_crash_reporter_client.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune::api::crash_reporter {

namespace {

constexpr char kNodeProcessType[] = "node";

// Set by the first Start() and never cleared. SetUploadToServer also uses it to tell whether
// pending reports can be uploaded.
bool g_started = false;

}  // namespace

void Start(const std::string& submit_url,
           bool upload_to_server,
           bool ignore_system_crash_handler,
           bool rate_limit,
           bool compress,
           const StringMap& global_extra,
           const StringMap& extra,
           bool is_node_process) {
  if (g_started)
    return;
  // Set before the work is done, so a repeated call returns early whatever the outcome of the
  // first.
  g_started = true;

  // Create() has to precede Get(), and the settings go in before InitializeCrashpad, so the
  // handler starts with them in place.
  KestruneCrashReporterClient::Create();
  KestruneCrashReporterClient* client = KestruneCrashReporterClient::Get();
  client->SetUploadUrl(submit_url);
  client->SetCollectStatsConsent(upload_to_server);
  client->SetShouldRateLimit(rate_limit);
  client->SetShouldCompressUploads(compress);
  client->SetGlobalAnnotations(global_extra);

  const std::string type_switch =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          switches::kProcessType);
  // Changes the reported name alone. Whether the process counts as the browser still depends on
  // `type_switch` being empty.
  const std::string process_type =
      is_node_process ? kNodeProcessType : type_switch;
  for (const auto& [key, value] : extra)
    crash_keys::SetCrashKey(key, value);

  {
    ScopedAllowBlockingForKestrune allow_blocking;
    ::crash_reporter::InitializeCrashpad(type_switch.empty(), process_type);
  }
  // The leading :: is needed: inside this namespace a plain crash_reporter names
  // kestrune::api::crash_reporter.
  if (ignore_system_crash_handler)
    ::crash_reporter::SetSystemCrashReporterForwarding(false);
}

bool IsStarted() {
  return g_started;
}

void AddExtraParameter(const std::string& key, const std::string& value) {
  crash_keys::SetCrashKey(key, value);
}

void RemoveExtraParameter(const std::string& key) {
  crash_keys::ClearCrashKey(key);
}

StringMap GetParameters() {
  StringMap keys;
  crash_keys::GetCrashKeys(&keys);
  return keys;
}

std::vector<UploadedReport> GetUploadedReports() {
  std::vector<UploadedReport> reports;
  base::FilePath dir;
  // Without a crash-dumps directory there is nothing to list, and the result is empty.
  if (!base::PathService::Get(DIR_CRASH_DUMPS, &dir))
    return reports;
  const base::FilePath log =
      dir.Append(KestruneCrashReporterClient::Get()->GetReporterLogFilename());

  std::vector<::crash_reporter::UploadList::UploadInfo> uploads;
  {
    ScopedAllowBlockingForKestrune allow_blocking;
    ::crash_reporter::UploadList list(log, dir);
    // Reads from disk on this thread, hence the blocking allowance. It must finish before
    // GetUploads, whose SIZE_MAX asks for the entries without a limit.
    list.LoadSync();
    list.GetUploads(SIZE_MAX, &uploads);
  }
  for (const auto& upload : uploads)
    reports.push_back({upload.upload_time, upload.upload_id});
  return reports;
}

void SetUploadToServer(bool upload_to_server) {
  KestruneCrashReporterClient::Get()->SetCollectStatsConsent(upload_to_server);
  // Before Start() just the consent is stored.
  if (upload_to_server && g_started)
    ::crash_reporter::ScheduleUploadPendingReports();
}

bool GetUploadToServer() {
  return KestruneCrashReporterClient::Get()->GetCollectStatsConsent();
}

}  // namespace kestrune::api::crash_reporter

namespace kestrune::api::crashpad_support {

int GetCrashdumpSignalFD() {
  // Both values start at -1 and keep it when no handler fills them in. The process id is fetched
  // only because the call reports the two together.
  int fd = -1;
  pid_t pid = -1;
  ::crash_reporter::GetHandlerSocket(&fd, &pid);
  return fd;
}

int GetCrashpadHandlerPID() {
  int fd = -1;
  pid_t pid = -1;
  ::crash_reporter::GetHandlerSocket(&fd, &pid);
  return static_cast<int>(pid);
}

}  // namespace kestrune::api::crashpad_support

/*
 * Sets up crash reporting for the process and serves its consent, parameters and report list
 * afterwards. ResolveStartOptions() turns script options into the arguments of Start() without
 * touching process state. Start() pushes its arguments into the crash reporter client and the
 * crash keys, then installs the handler. Later calls work on that same process-wide state: the
 * client holds the consent, crash_keys the parameters. The reports are read from disk again on
 * each query.
 */
#include "shell/browser/api/kestrune_api_crash_reporter_native.h"

#include <stdint.h>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/path_service.h"
#include "crash/crash_upload.h"
#include "crash/crash_upload_list.h"
#include "crash/crashpad.h"
#include "shell/app/kestrune_crash_reporter_client.h"
#include "shell/common/crash_keys.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune::api::crash_reporter {

namespace {

constexpr char kProcessTypeSwitch[] = "type";
constexpr char kNodeProcessType[] = "node";

// Goes from false to true in Start() and is never reset, so a process cannot start twice.
bool g_started = false;

// Dumps record each key's size limit; dynamic keys all share one.
void SetDynamicCrashKey(const std::string& key, const std::string& value) {
  ::crash_reporter::SetCrashKeyLengthLimit(key,
                                           crash_keys::kMaxCrashKeyValueLength);
  crash_keys::SetCrashKey(key, value);
}

}  // namespace

void Start(const std::string& submit_url,
           bool upload_to_server,
           bool ignore_system_crash_handler,
           bool rate_limit,
           bool compress,
           const StringMap& global_extra,
           const StringMap& extra,
           bool is_node_process) {
  // A repeated call is dropped whole, its consent and extra keys included. SetUploadToServer() and
  // AddExtraParameter() change those later.
  if (g_started)
    return;
  g_started = true;

  // The client has to exist before Get() is used, and its settings are all in place before the
  // handler is initialized below.
  KestruneCrashReporterClient::Create();
  KestruneCrashReporterClient* client = KestruneCrashReporterClient::Get();
  client->SetUploadUrl(submit_url);
  client->SetCollectStatsConsent(upload_to_server);
  client->SetShouldRateLimit(rate_limit);
  client->SetShouldCompressUploads(compress);
  client->SetGlobalAnnotations(global_extra);

  const std::string type_switch =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          kProcessTypeSwitch);
  // `is_node_process` changes the name only; whether this counts as the browser depends on the
  // switch alone. With the switch "renderer" and no Node the name is "renderer"; with neither it
  // is empty.
  const std::string process_type =
      is_node_process ? kNodeProcessType : type_switch;
  // Done before the handler is installed, so the keys already hold their values when it comes up.
  for (const auto& [key, value] : extra)
    SetDynamicCrashKey(key, value);

  {
    // Blocking is allowed for the handler's setup only; the end of the scope takes the permission
    // back.
    ScopedAllowBlockingForKestrune allow_blocking;
    ::crash_reporter::InitializeCrashpad(type_switch.empty(), process_type);
  }
  if (ignore_system_crash_handler)
    ::crash_reporter::SetSystemCrashReporterForwarding(false);
}

bool IsStarted() {
  return g_started;
}

// Here and in RemoveExtraParameter() the snapshot update has to follow the change, or the snapshot
// would miss it.
void AddExtraParameter(const std::string& key, const std::string& value) {
  SetDynamicCrashKey(key, value);
  ::crash_reporter::UpdateCrashKeySnapshot();
}

void RemoveExtraParameter(const std::string& key) {
  crash_keys::ClearCrashKey(key);
  ::crash_reporter::UpdateCrashKeySnapshot();
}

StringMap GetParameters() {
  StringMap keys;
  crash_keys::GetCrashKeys(&keys);
  return keys;
}

std::vector<UploadedReport> GetUploadedReports() {
  std::vector<UploadedReport> reports;
  base::FilePath dir;
  // Without a crash-dumps directory the list is empty; the caller gets no error.
  if (!base::PathService::Get(DIR_CRASH_DUMPS, &dir))
    return reports;
  const base::FilePath log =
      dir.Append(KestruneCrashReporterClient::Get()->GetReporterLogFilename());

  std::vector<::crash_reporter::UploadList::UploadInfo> uploads;
  {
    ScopedAllowBlockingForKestrune allow_blocking;
    ::crash_reporter::UploadList list(log, dir);
    list.LoadSync();
    // SIZE_MAX asks for all entries, with no cap.
    list.GetUploads(SIZE_MAX, &uploads);
  }
  for (const auto& upload : uploads)
    reports.push_back({upload.upload_time, upload.upload_id});
  return reports;
}

std::optional<UploadedReport> GetLastCrashReport() {
  std::optional<UploadedReport> last;
  // The first report is taken even without a date, and a null date compares as time 0. With the
  // dates none, 1750000000 and 1700000000, the first is taken, the second replaces it and the
  // third does not. Moving out of the list is fine, as the temporary belongs to this loop.
  for (UploadedReport& report : GetUploadedReports()) {
    // Strictly newer only: among equal dates the list's first one stays.
    if (!last || report.date > last->date)
      last = std::move(report);
  }
  return last;
}

void SetUploadToServer(bool upload_to_server) {
  KestruneCrashReporterClient::Get()->SetCollectStatsConsent(upload_to_server);
  // The consent is stored first, so the upload scheduled here runs under it. Before Start() only
  // the consent changes, and Start() then overwrites it with its own `upload_to_server`.
  if (upload_to_server && g_started)
    ::crash_reporter::ScheduleUploadPendingReports();
}

bool GetUploadToServer() {
  return KestruneCrashReporterClient::Get()->GetCollectStatsConsent();
}

StartOptions::StartOptions() = default;
StartOptions::StartOptions(const StartOptions&) = default;
StartOptions& StartOptions::operator=(const StartOptions&) = default;
StartOptions::~StartOptions() = default;

StartArguments::StartArguments() = default;
StartArguments::StartArguments(const StartArguments&) = default;
StartArguments& StartArguments::operator=(const StartArguments&) = default;
StartArguments::~StartArguments() = default;

bool ResolveStartOptions(const StartOptions& options,
                         const std::string& app_name,
                         const std::string& app_version,
                         StartArguments* arguments,
                         std::string* error,
                         std::string* deprecation) {
  // Checked before the other outputs are written: on failure `arguments` and `deprecation` keep
  // what they held. On success `error` is left alone, so only the return value tells the outcome.
  if (options.upload_to_server && options.submit_url.empty()) {
    *error = kSubmitUrlRequiredError;
    return false;
  }
  deprecation->clear();
  if (!options.compress && options.upload_to_server)
    *deprecation = kUncompressedUploadDeprecation;

  // A copy: the caller's globalExtra is left as it was.
  StringMap global_extra = options.global_extra;
  // emplace() does not replace, so a "_companyName" already in the global extra wins over the
  // option.
  if (options.company_name)
    global_extra.emplace("_companyName", *options.company_name);

  // The defaults go in first and the caller's entries are assigned over them. Product name
  // "Named", app version "1.0" and a global extra of "_version" = "7" give "_productName" =
  // "Named" and "_version" = "7".
  StringMap annotations;
  annotations["_productName"] = options.product_name.value_or(app_name);
  annotations["_version"] = app_version;
  for (const auto& [name, value] : global_extra)
    annotations[name] = value;

  arguments->submit_url = options.submit_url;
  arguments->upload_to_server = options.upload_to_server;
  arguments->ignore_system_crash_handler = options.ignore_system_crash_handler;
  arguments->rate_limit = options.rate_limit;
  arguments->compress = options.compress;
  arguments->global_annotations = std::move(annotations);
  arguments->extra = options.extra;
  return true;
}

}  // namespace kestrune::api::crash_reporter

namespace kestrune::api::crashpad_support {

// The -1 is what the caller gets when GetHandlerSocket() fills nothing in; the same goes for the
// process id below.
int GetCrashdumpSignalFD() {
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

/*
 * Answers the crash reporter's questions from three sources: constants, options stored by the
 * setters, and the path service. Create() installs the single instance and may redirect
 * DIR_CRASH_DUMPS. Both GetCrashDumpLocation() and GetClientId() resolve that key when they need
 * the directory, so a redirect has to come before the client id is first asked for, because the id
 * is then cached. The setters and getters share lock_, which is held just long enough to copy a
 * value in or out.
 */
#include "shell/common/kestrune_crash_reporter_client.h"

#include <set>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/uuid.h"
#include "crash/crashpad.h"
#include "shell/common/crash_keys.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_version.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

constexpr char kProductName[] = "Kestrune";
constexpr char kDumpLocationVar[] = "BREAKPAD_DUMP_LOCATION";
constexpr char kReporterLogFilename[] = "uploads.log";

}  // namespace

// static
void KestruneCrashReporterClient::Create() {
  // Get() returns the same object each time, so a repeated call installs the same pointer again.
  crash_reporter::SetCrashReporterClient(Get());

  // Dumps record each key's size limit; the key table does not know them.
  crash_reporter::SetCrashKeyLengthLimit("process_type",
                                         crash_keys::kMaxProcessTypeLength);
  crash_reporter::SetCrashKeyLengthLimit("platform",
                                         crash_keys::kMaxPlatformLength);

  // The location is applied as a path override and not stored here, so everything that asks for
  // DIR_CRASH_DUMPS follows it. An unset or empty variable leaves the existing answer in place.
  std::string location;
  if (base::Environment::Create()->GetVar(kDumpLocationVar, &location) &&
      !location.empty()) {
    ScopedAllowBlockingForKestrune allow_blocking;
    base::PathService::Override(DIR_CRASH_DUMPS, base::FilePath(location));
  }
}

// static
KestruneCrashReporterClient* KestruneCrashReporterClient::Get() {
  // NoDestructor keeps the object alive through process exit, when another thread may still be
  // reading from it.
  static base::NoDestructor<KestruneCrashReporterClient> client;
  return client.get();
}

KestruneCrashReporterClient::KestruneCrashReporterClient() = default;
KestruneCrashReporterClient::~KestruneCrashReporterClient() = default;

void KestruneCrashReporterClient::SetUploadUrl(const std::string& url) {
  base::AutoLock auto_lock(lock_);
  upload_url_ = url;
}

// IsRunningUnattended() answers from this flag too, so changing consent changes both answers.
void KestruneCrashReporterClient::SetCollectStatsConsent(bool upload_allowed) {
  base::AutoLock auto_lock(lock_);
  collect_stats_consent_ = upload_allowed;
}

void KestruneCrashReporterClient::SetShouldRateLimit(bool rate_limit) {
  base::AutoLock auto_lock(lock_);
  rate_limit_ = rate_limit;
}

void KestruneCrashReporterClient::SetShouldCompressUploads(
    bool compress_uploads) {
  base::AutoLock auto_lock(lock_);
  compress_uploads_ = compress_uploads;
}

// Annotations of an earlier call that are not in the new map are dropped, and an empty map clears
// them all.
void KestruneCrashReporterClient::SetGlobalAnnotations(
    const std::map<std::string, std::string>& annotations) {
  base::AutoLock auto_lock(lock_);
  global_annotations_ = annotations;
}

// The GUID is ignored: the id comes from crash_reporter::GetClientId(), which keeps its own file
// and cache.
void KestruneCrashReporterClient::SetCrashReporterClientIdFromGUID(
    const std::string& client_guid) {}

// Returns false without writing `crash_dir`, so callers must not read it afterwards.
bool KestruneCrashReporterClient::GetAlternativeCrashDumpLocation(
    base::FilePath* crash_dir) {
  return false;
}

void KestruneCrashReporterClient::GetProductNameAndVersion(
    const char** product_name,
    const char** version) {
  *product_name = kProductName;
  *version = KESTRUNE_VERSION_STRING;
}

void KestruneCrashReporterClient::GetProductNameAndVersion(
    std::string* product_name,
    std::string* version,
    std::string* channel) {
  *product_name = kProductName;
  *version = KESTRUNE_VERSION_STRING;
  // Cleared so that a value the caller's string held before is not taken for a channel.
  channel->clear();
}

base::FilePath KestruneCrashReporterClient::GetReporterLogFilename() {
  return base::FilePath(kReporterLogFilename);
}

bool KestruneCrashReporterClient::HandleCrashDump(
    const char* crashdump_filename,
    uint64_t crash_pid) {
  return false;
}

// Writes `crash_dir` just before returning true. When the path is unknown or the directory cannot
// be created, the caller's value stays as it was.
bool KestruneCrashReporterClient::GetCrashDumpLocation(
    base::FilePath* crash_dir) {
  base::FilePath path;
  if (!base::PathService::Get(DIR_CRASH_DUMPS, &path))
    return false;
  {
    // An override (BREAKPAD_DUMP_LOCATION) is not created by the provider.
    ScopedAllowBlockingForKestrune allow_blocking;
    if (!base::DirectoryExists(path) && !base::CreateDirectory(path))
      return false;
  }
  *crash_dir = path;
  return true;
}

bool KestruneCrashReporterClient::GetCrashMetricsLocation(
    base::FilePath* metrics_dir) {
  return false;
}

bool KestruneCrashReporterClient::IsRunningUnattended() {
  // Do not take lock_ here: GetCollectStatsConsent() acquires it, and base::Lock is not recursive.
  return !GetCollectStatsConsent();
}

bool KestruneCrashReporterClient::GetCollectStatsConsent() {
  base::AutoLock auto_lock(lock_);
  return collect_stats_consent_;
}

bool KestruneCrashReporterClient::GetCollectStatsInSample() {
  return true;
}

bool KestruneCrashReporterClient::ReportingIsEnforcedByPolicy(
    bool* breakpad_enabled) {
  return false;
}

bool KestruneCrashReporterClient::GetShouldRateLimit() {
  base::AutoLock auto_lock(lock_);
  return rate_limit_;
}

bool KestruneCrashReporterClient::GetShouldCompressUploads() {
  base::AutoLock auto_lock(lock_);
  return compress_uploads_;
}

// Merges into the caller's map: entries under other names survive, while those with the name of a
// global annotation are overwritten.
void KestruneCrashReporterClient::GetProcessSimpleAnnotations(
    std::map<std::string, std::string>* annotations) {
  {
    // The lock covers the whole loop, since SetGlobalAnnotations() could otherwise replace the map
    // while it is being iterated.
    base::AutoLock auto_lock(lock_);
    for (const auto& [name, value] : global_annotations_)
      (*annotations)[name] = value;
  }
  // These two win over global annotations of the same names.
  (*annotations)["prod"] = kProductName;
  (*annotations)["ver"] = KESTRUNE_VERSION_STRING;
}

crash_reporter::CrashReporterClient::SanitizationInformation
KestruneCrashReporterClient::GetSanitizationInformation() {
  return SanitizationInformation();
}

std::string KestruneCrashReporterClient::GetUploadUrl() {
  base::AutoLock auto_lock(lock_);
  return upload_url_;
}

bool KestruneCrashReporterClient::ShouldMonitorCrashHandlerExpensively() {
  return false;
}

// The type must match an entry exactly, case included. An empty type is not in the set and gives
// false.
bool KestruneCrashReporterClient::EnableBreakpadForProcess(
    const std::string& process_type) {
  static const base::NoDestructor<std::set<std::string>> kReporting(
      std::set<std::string>{"renderer", "ppapi", "zygote", "gpu-process",
                            "utility", "node"});
  return kReporting->count(process_type) > 0;
}

}  // namespace kestrune

namespace crash_reporter {

namespace {

constexpr char kClientIdFile[] = "client_id";
constexpr size_t kClientIdLength = 36;

// An empty string stands for "not loaded yet", which is why both GetClientId() and the reset rely
// on emptiness.
std::string& CachedClientId() {
  static base::NoDestructor<std::string> client_id;
  return *client_id;
}

}  // namespace

// Tries the cache, then the file, then generates a new id. The result is cached even if it could
// not be written, so the id stays the same for the rest of the process.
std::string GetClientId() {
  std::string& client_id = CachedClientId();
  if (!client_id.empty())
    return client_id;

  {
    kestrune::ScopedAllowBlockingForKestrune allow_blocking;
    base::FilePath dir;
    std::string contents;
    // A larger file fails the read; a shorter one fails the length check.
    if (base::PathService::Get(kestrune::DIR_CRASH_DUMPS, &dir) &&
        base::ReadFileToStringWithMaxSize(dir.Append(kClientIdFile), &contents,
                                          kClientIdLength) &&
        contents.size() == kClientIdLength) {
      // Length is the sole check on the content: 36 bytes that are not a UUID are accepted as they
      // are.
      client_id = contents;
    }
  }
  if (client_id.empty()) {
    // The text form has 32 hex digits and 4 hyphens, 36 characters in all, so the file written
    // below passes the length check when it is read next time.
    client_id = base::Uuid::GenerateRandomV4().AsLowercaseString();
    kestrune::ScopedAllowBlockingForKestrune allow_blocking;
    base::FilePath dir;
    // A failed write only means a new id next time.
    if (base::PathService::Get(kestrune::DIR_CRASH_DUMPS, &dir))
      base::WriteFile(dir.Append(kClientIdFile), client_id);
  }
  return client_id;
}

// The file is left alone, so the next GetClientId() reads the stored id back if there is one.
void ResetClientIdForTesting() {
  CachedClientId().clear();
}

}  // namespace crash_reporter

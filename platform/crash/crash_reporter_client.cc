/*
 * Supplies the default answers of the embedder interface and holds the process-wide pointer to the
 * installed client. An embedder overrides the methods it cares about. With the defaults there is
 * no consent, no dump directory and no upload URL, so an upload pass stops at the consent check.
 */
#include "crash/crash_reporter_client.h"

#include <atomic>

namespace crash_reporter {

namespace {

// Starts as null by constant initialisation, so a lookup before any client is installed gives
// null, even from another file's static initialiser.
std::atomic<CrashReporterClient*> g_client{nullptr};

}  // namespace

CrashReporterClient::CrashReporterClient() = default;
CrashReporterClient::~CrashReporterClient() = default;

void CrashReporterClient::SetCrashReporterClientIdFromGUID(
    const std::string& client_guid) {}

bool CrashReporterClient::GetAlternativeCrashDumpLocation(
    base::FilePath* crash_dir) {
  return false;
}

void CrashReporterClient::GetProductNameAndVersion(const char** product_name,
                                                   const char** version) {
  *product_name = "";
  *version = "";
}

// Goes through the virtual pointer overload, so an embedder that overrides only that one gets both
// forms. There is no channel in the pointer form, hence the cleared string.
void CrashReporterClient::GetProductNameAndVersion(std::string* product_name,
                                                   std::string* version,
                                                   std::string* channel) {
  // Null covers an override that leaves an output unset; building a std::string from null would be
  // undefined.
  const char* name = nullptr;
  const char* ver = nullptr;
  GetProductNameAndVersion(&name, &ver);
  *product_name = name ? name : "";
  *version = ver ? ver : "";
  channel->clear();
}

// A relative name; the uploader appends it to the dump database directory.
base::FilePath CrashReporterClient::GetReporterLogFilename() {
  return base::FilePath("uploads.log");
}

bool CrashReporterClient::HandleCrashDump(const char* crashdump_filename,
                                          uint64_t crash_pid) {
  return false;
}

bool CrashReporterClient::GetCrashDumpLocation(base::FilePath* crash_dir) {
  return false;
}

bool CrashReporterClient::GetCrashMetricsLocation(base::FilePath* metrics_dir) {
  return false;
}

bool CrashReporterClient::IsRunningUnattended() {
  return true;
}

bool CrashReporterClient::GetCollectStatsConsent() {
  return false;
}

bool CrashReporterClient::GetCollectStatsInSample() {
  return true;
}

// Leaves `breakpad_enabled` unwritten, so a caller may read it only after a true result.
bool CrashReporterClient::ReportingIsEnforcedByPolicy(bool* breakpad_enabled) {
  return false;
}

bool CrashReporterClient::GetShouldRateLimit() {
  return true;
}

bool CrashReporterClient::GetShouldCompressUploads() {
  return true;
}

void CrashReporterClient::GetProcessSimpleAnnotations(
    std::map<std::string, std::string>* annotations) {}

CrashReporterClient::SanitizationInformation
CrashReporterClient::GetSanitizationInformation() {
  return SanitizationInformation();
}

std::string CrashReporterClient::GetUploadUrl() {
  return std::string();
}

bool CrashReporterClient::ShouldMonitorCrashHandlerExpensively() {
  return false;
}

bool CrashReporterClient::EnableBreakpadForProcess(
    const std::string& process_type) {
  return false;
}

// The previous client is not deleted, and a thread that already fetched it may still be using it.
void SetCrashReporterClient(CrashReporterClient* client) {
  g_client.store(client);
}

CrashReporterClient* GetCrashReporterClient() {
  return g_client.load();
}

}  // namespace crash_reporter

#ifndef SHELL_COMMON_KESTRUNE_CRASH_REPORTER_CLIENT_H_
#define SHELL_COMMON_KESTRUNE_CRASH_REPORTER_CLIENT_H_

#include <map>
#include <string>

#include "base/files/file_path.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
#include "crash/crash_reporter_client.h"

namespace kestrune {

// The framework's answers to the crash reporter: product "Kestrune" with
// the framework version, dumps in the "crashDumps" directory, uploads to
// the address and with the options crashReporter.start() gave. One
// process-wide instance, never destroyed.
class KestruneCrashReporterClient : public crash_reporter::CrashReporterClient {
 public:
  // Creates the instance if needed and installs it as the crash reporter's
  // client. A non-empty BREAKPAD_DUMP_LOCATION moves the crash-dumps
  // directory there. May be called any number of times.
  static void Create();
  // The instance, created on first use but not installed.
  static KestruneCrashReporterClient* Get();

  KestruneCrashReporterClient(const KestruneCrashReporterClient&) = delete;
  KestruneCrashReporterClient& operator=(const KestruneCrashReporterClient&) =
      delete;

  void SetUploadUrl(const std::string& url);
  void SetCollectStatsConsent(bool upload_allowed);
  void SetShouldRateLimit(bool rate_limit);
  void SetShouldCompressUploads(bool compress_uploads);
  // Replaces all global annotations.
  void SetGlobalAnnotations(
      const std::map<std::string, std::string>& annotations);

  // crash_reporter::CrashReporterClient:
  void SetCrashReporterClientIdFromGUID(
      const std::string& client_guid) override;
  bool GetAlternativeCrashDumpLocation(base::FilePath* crash_dir) override;
  void GetProductNameAndVersion(const char** product_name,
                                const char** version) override;
  void GetProductNameAndVersion(std::string* product_name,
                                std::string* version,
                                std::string* channel) override;
  base::FilePath GetReporterLogFilename() override;
  bool HandleCrashDump(const char* crashdump_filename,
                       uint64_t crash_pid) override;
  bool GetCrashDumpLocation(base::FilePath* crash_dir) override;
  bool GetCrashMetricsLocation(base::FilePath* metrics_dir) override;
  bool IsRunningUnattended() override;
  bool GetCollectStatsConsent() override;
  bool GetCollectStatsInSample() override;
  bool ReportingIsEnforcedByPolicy(bool* breakpad_enabled) override;
  bool GetShouldRateLimit() override;
  bool GetShouldCompressUploads() override;
  void GetProcessSimpleAnnotations(
      std::map<std::string, std::string>* annotations) override;
  SanitizationInformation GetSanitizationInformation() override;
  std::string GetUploadUrl() override;
  bool ShouldMonitorCrashHandlerExpensively() override;
  bool EnableBreakpadForProcess(const std::string& process_type) override;

 private:
  friend class base::NoDestructor<KestruneCrashReporterClient>;

  KestruneCrashReporterClient();
  ~KestruneCrashReporterClient() override;

  // The fields are set on the main thread, and also read by the uploader
  // thread.
  mutable base::Lock lock_;
  std::string upload_url_;
  bool collect_stats_consent_ = false;
  bool rate_limit_ = false;
  bool compress_uploads_ = false;
  std::map<std::string, std::string> global_annotations_;
};

}  // namespace kestrune

namespace crash_reporter {

// The installation's id: 36 characters, cached for the process, kept in
// "client_id" of the crash-dumps directory (created there, as a random
// version-4 UUID, when that file does not hold exactly 36 bytes).
std::string GetClientId();
// Forgets the cached id.
void ResetClientIdForTesting();

}  // namespace crash_reporter

#endif  // SHELL_COMMON_KESTRUNE_CRASH_REPORTER_CLIENT_H_

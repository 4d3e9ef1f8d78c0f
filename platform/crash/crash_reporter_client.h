#ifndef CRASH_CRASH_REPORTER_CLIENT_H_
#define CRASH_CRASH_REPORTER_CLIENT_H_

#include <stdint.h>

#include <map>
#include <string>

#include "base/files/file_path.h"

namespace crash_reporter {

// What an embedder tells the crash reporter: the product it reports for,
// where dumps go, whether uploading is allowed and which processes report.
// One process-wide instance is installed with SetCrashReporterClient(); it
// must outlive every use (in practice it is never destroyed). The defaults
// describe a client that keeps dumps nowhere and never uploads.
class CrashReporterClient {
 public:
  // What may be stripped from dumps before they leave the machine.
  struct SanitizationInformation {
    bool sanitize_stacks = false;
    bool sanitize_annotations = false;
  };

  CrashReporterClient();
  CrashReporterClient(const CrashReporterClient&) = delete;
  CrashReporterClient& operator=(const CrashReporterClient&) = delete;
  virtual ~CrashReporterClient();

  // Tells the embedder the installation's client id.
  virtual void SetCrashReporterClientIdFromGUID(const std::string& client_guid);
  // True when dumps should also go to an embedder-chosen second location.
  virtual bool GetAlternativeCrashDumpLocation(base::FilePath* crash_dir);
  // Both point at storage that lives as long as the client.
  virtual void GetProductNameAndVersion(const char** product_name,
                                        const char** version);
  virtual void GetProductNameAndVersion(std::string* product_name,
                                        std::string* version,
                                        std::string* channel);
  // The name, inside the dump location, of the log of uploaded reports.
  virtual base::FilePath GetReporterLogFilename();
  // Lets the embedder take over a written dump; true when it did.
  virtual bool HandleCrashDump(const char* crashdump_filename,
                               uint64_t crash_pid);
  // The dump database directory; false when there is none.
  virtual bool GetCrashDumpLocation(base::FilePath* crash_dir);
  virtual bool GetCrashMetricsLocation(base::FilePath* metrics_dir);
  virtual bool IsRunningUnattended();
  // The user's consent to collect and upload reports.
  virtual bool GetCollectStatsConsent();
  virtual bool GetCollectStatsInSample();
  // True when policy decides; `breakpad_enabled` then holds its decision.
  virtual bool ReportingIsEnforcedByPolicy(bool* breakpad_enabled);
  virtual bool GetShouldRateLimit();
  virtual bool GetShouldCompressUploads();
  // Adds the embedder's name/value annotations of every report.
  virtual void GetProcessSimpleAnnotations(
      std::map<std::string, std::string>* annotations);
  virtual SanitizationInformation GetSanitizationInformation();
  // Where reports are posted; empty for nowhere.
  virtual std::string GetUploadUrl();
  virtual bool ShouldMonitorCrashHandlerExpensively();
  // Whether a child process of this type installs the crash handler.
  virtual bool EnableBreakpadForProcess(const std::string& process_type);
};

// Installs the process's client (null removes it). Not owned.
void SetCrashReporterClient(CrashReporterClient* client);
// The installed client, or null.
CrashReporterClient* GetCrashReporterClient();

}  // namespace crash_reporter

#endif  // CRASH_CRASH_REPORTER_CLIENT_H_

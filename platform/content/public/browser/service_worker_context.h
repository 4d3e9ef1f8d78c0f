#ifndef CONTENT_PUBLIC_BROWSER_SERVICE_WORKER_CONTEXT_H_
#define CONTENT_PUBLIC_BROWSER_SERVICE_WORKER_CONTEXT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network::mojom {
class URLLoaderFactory;
}

namespace content {

class ServiceWorkerContext;

enum class ServiceWorkerVersionState {
  kParsing = 0,
  kInstalling = 1,
  kInstalled = 2,
  kActivating = 3,
  kActivated = 4,
  kRedundant = 5,
};

struct ServiceWorkerRunningInfo {
  GURL script_url;
  GURL scope;
  int render_process_id = -1;
};

// A console message of a service worker; `source` and `message_level` are
// the engine's numbers.
struct ConsoleMessage {
  int source = 7;
  int message_level = 1;
  std::string message;
  int line_number = 0;
  GURL source_url;
};

class ServiceWorkerContextObserver {
 public:
  virtual void OnRegistrationCompleted(const GURL& scope) {}
  virtual void OnReportConsoleMessage(int64_t version_id, const GURL& scope,
                                      const ConsoleMessage& message) {}
  virtual void OnVersionStartedRunning(int64_t version_id,
                                       const ServiceWorkerRunningInfo& info) {}
  virtual void OnVersionStoppedRunning(int64_t version_id) {}
  virtual void OnDestruct(ServiceWorkerContext* context) {}

 protected:
  virtual ~ServiceWorkerContextObserver() = default;
};

// The service workers of one storage partition (UI thread): registrations
// by scope, kept in the partition's "Service Worker" directory (in memory
// for a partition in memory), their versions and which of them run where.
class ServiceWorkerContext {
 public:
  struct Version {
    int64_t id = 0;
    GURL script_url;
    std::string script;
    bool module = false;
    ServiceWorkerVersionState state = ServiceWorkerVersionState::kParsing;
    // The renderer that runs it (-1: none).
    int process_id = -1;
    bool skip_waiting = false;
  };
  struct Registration {
    int64_t id = 0;
    GURL scope;
    std::unique_ptr<Version> installing;
    std::unique_ptr<Version> waiting;
    std::unique_ptr<Version> active;
  };
  // The page's exception kinds.
  enum class ErrorKind { kNone = 0, kSecurity = 1, kType = 2, kInvalidState = 3, kNotFound = 4 };
  struct Error {
    ErrorKind kind = ErrorKind::kNone;
    std::string message;
  };
  // The registration (null on error) and the new version to evaluate in
  // the asking renderer (null when nothing changed).
  using RegisterCallback = base::OnceCallback<void(
      const Error& error, const Registration* registration,
      const Version* new_version)>;
  // The factory that fetches the script at the given URL (null: none).
  using FactoryGetter =
      base::RepeatingCallback<network::mojom::URLLoaderFactory*(const GURL&)>;

  // `directory` empty: nothing is kept on disk.
  ServiceWorkerContext(const base::FilePath& directory, FactoryGetter factory);
  ServiceWorkerContext(const ServiceWorkerContext&) = delete;
  ServiceWorkerContext& operator=(const ServiceWorkerContext&) = delete;
  ~ServiceWorkerContext();

  void AddObserver(ServiceWorkerContextObserver* observer);
  void RemoveObserver(ServiceWorkerContextObserver* observer);

  // Running versions by version id.
  const std::map<int64_t, ServiceWorkerRunningInfo>&
  GetRunningServiceWorkerInfos() const {
    return running_;
  }

  // Whether a page of `origin` may have service workers at all; the
  // page's error text when not.
  static bool OriginCanRegister(const url::Origin& origin,
                                const GURL& document_url, std::string* error);
  // Whether `scope` lies within what the script at `script_url` may
  // control (its directory, or `allowed`, the Service-Worker-Allowed
  // header's value, when given); the page's error text when not.
  static bool ScopeIsAllowed(const GURL& scope, const GURL& script_url,
                             const std::string& allowed, std::string* error);
  // JavaScript MIME types (without parameters, lower case).
  static bool IsJavaScriptMimeType(const std::string& mime_type);

  // From a page of `origin`, running in `process_id`.
  void Register(const url::Origin& origin, const GURL& script_url,
                const GURL& scope, bool module, int process_id,
                RegisterCallback callback);
  void Update(int64_t registration_id, int process_id,
              RegisterCallback callback);
  // The registration whose scope is the longest prefix of `url`; null for
  // none.
  const Registration* FindRegistrationForURL(const GURL& url) const;
  const Registration* GetRegistration(int64_t registration_id) const;
  std::vector<const Registration*> GetRegistrationsForOrigin(
      const url::Origin& origin) const;
  bool Unregister(int64_t registration_id);
  // The version `version_id` of any registration; null for none.
  Version* FindVersion(int64_t version_id, Registration** registration);

  // Reports of the renderer that runs a version; false when the report
  // does not fit (the renderer is not the version's, or the state cannot
  // follow the one before).
  bool DidEvaluateScript(int64_t version_id, int process_id, bool ok);
  bool SetVersionState(int64_t version_id, int process_id,
                       ServiceWorkerVersionState state, bool* activate);
  bool SkipWaiting(int64_t version_id, int process_id, bool* activate);
  // An active version now runs in `process_id` as well.
  bool AdoptActiveVersion(int64_t version_id, int process_id);
  void WorkerStarted(int64_t version_id, int process_id);
  void WorkerStopped(int64_t version_id, int process_id);
  void ReportConsoleMessage(int64_t version_id, int process_id,
                            const ConsoleMessage& message);
  // A renderer went: its running versions stop, the versions it was
  // installing are redundant.
  void ProcessGone(int process_id);
  // The same for the versions in `versions` only.
  void VersionsGone(int process_id, const std::set<int64_t>& versions);

  base::WeakPtr<ServiceWorkerContext> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  class ScriptLoad;
  void OnScriptLoaded(ScriptLoad* load, int net_error, int status,
                      std::string mime_type, std::string allowed,
                      std::string body);
  void Finish(ScriptLoad* load, const Error& error);
  void Load();
  void Save();
  void DropIfEmpty(int64_t registration_id);
  bool Mine(const Version* version, int process_id) const;

  const base::FilePath directory_;
  FactoryGetter factory_;
  int64_t next_registration_id_ = 1;
  int64_t next_version_id_ = 1;
  std::map<int64_t, std::unique_ptr<Registration>> registrations_;
  std::map<int64_t, ServiceWorkerRunningInfo> running_;
  std::vector<std::unique_ptr<ScriptLoad>> loads_;
  base::ObserverList<ServiceWorkerContextObserver> observers_;
  base::WeakPtrFactory<ServiceWorkerContext> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SERVICE_WORKER_CONTEXT_H_

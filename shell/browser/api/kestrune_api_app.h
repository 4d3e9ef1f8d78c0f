#ifndef SHELL_BROWSER_API_KESTRUNE_API_APP_H_
#define SHELL_BROWSER_API_KESTRUNE_API_APP_H_

#include "content/public/browser/web_contents_delegate.h"
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/browser_child_process_observer.h"
#include "content/public/browser/gpu_data_manager_observer.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/api/process_metric.h"
#include "shell/browser/browser_observer.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

class ProcessSingleton;

namespace content {
class RenderProcessHost;
class WebContents;
}

class GURL;

namespace kestrune {

struct ClientIdentity;
class CertificateManagerModel;
}

namespace gin {
class Arguments;
}

namespace kestrune::api {

// The native half of the `app` module (binding "kestrune_browser_app"): one
// object per process that observes the lifecycle singleton and turns its
// notifications into events ("before-quit" and "will-quit" can be
// prevented), and offers the application's identity, its well-known
// directories, exit and relaunch, and the desktop integration. It holds
// handles of the environment that made it (the pending ready promise and its
// context), so it goes with that environment.
class App : public gin::Wrappable<App>,
            public gin_helper::CleanedUpAtExit,
            public gin_helper::EventEmitterMixin<App>,
            public BrowserObserver,
            public content::GpuDataManagerObserver,
            public content::BrowserChildProcessObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The process's App, made (and registered with Browser::Get(), when there
  // is one) on the first call.
  static gin::Handle<App> Create(v8::Isolate* isolate);
  // The live instance, or null.
  static App* Get();

  // The key of the path service that getPath()/setPath() know as `name`,
  // or none. Names are case-sensitive.
  static std::optional<int> GetPathKey(std::string_view name);
  // The region of a POSIX locale name ("en_US.UTF-8" -> "US"): the two
  // characters after the first "_" of the name without its codeset; empty
  // for names without one (such as "C" or "POSIX") and for regions of
  // another length.
  static std::string CountryCodeFromLocaleName(std::string_view locale);
  // The argument list relaunch() starts: `exec_path` (when not empty, else
  // this executable) followed by `args`; with neither given, the command
  // line this process was started with.
  static std::vector<std::string> RelaunchArguments(
      const std::optional<base::FilePath>& exec_path,
      const std::optional<std::vector<std::string>>& args);

  // A page's TLS certificate error, asked of the script through
  // `certificate-error`; denied unless a listener prevents the default
  // and answers. `callback` gets 0 (OK) to go on, else the error.
  void AllowCertificateError(content::WebContents* web_contents,
                             int cert_error,
                             const GURL& request_url,
                             const std::vector<uint8_t>& certificate_der,
                             bool is_main_frame_request,
                             base::OnceCallback<void(int)> callback);

  // The window-creation hook for pages without web preferences: their
  // script object hears the request ("-new-window"); the engine makes no
  // window (always false). Defined in window_open/window_open.cc.
  bool HandleWindowOpenRequest(
      content::RenderFrameHost* opener,
      const GURL& target_url,
      const content::Referrer& referrer,
      const std::string& frame_name,
      content::WindowOpenDisposition disposition,
      const std::string& raw_features,
      const scoped_refptr<network::ResourceRequestBody>& body);

  // A TLS server asks for a client certificate: the script picks one of
  // `identities` through `select-client-certificate`; without a listener
  // that prevents the default, the first one. `callback` gets the chosen
  // certificate and its private key, or none; it may never run when a
  // listener took the question and does not answer.
  using ClientCertificateCallback = base::OnceCallback<void(
      std::optional<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>)>;
  void SelectClientCertificate(content::WebContents* web_contents,
                               const std::string& host_and_port,
                               std::vector<ClientIdentity> identities,
                               ClientCertificateCallback callback);

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The application's directory (also told to renderers).
  base::FilePath GetAppPath();

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  const base::FilePath& app_path() const { return app_path_; }
  // The exit code that "quit" carries: the one last given to exit(), else 0.
  int exit_code() const { return exit_code_; }

  // BrowserObserver:
  void OnBeforeQuit(bool* prevent_default) override;
  void OnWillQuit(bool* prevent_default) override;
  void OnWindowAllClosed() override;
  void OnQuit() override;
  void OnOpenFile(bool* prevent_default, const std::string& file_path) override;
  void OnOpenURL(const std::string& url) override;
  void OnActivate(bool has_visible_windows) override;
  void OnWillFinishLaunching() override;
  void OnFinishLaunching(base::Value::Dict launch_info) override;
  void OnAccessibilitySupportChanged() override;
  void OnPreMainMessageLoopRun() override;
  void OnPreCreateThreads() override;

  // content::GpuDataManagerObserver:
  void OnGpuInfoUpdate() override;
  void OnGpuProcessCrashed() override;

  // A renderer runs, or ended (told by the browser client): its entry of
  // getAppMetrics() comes and goes.
  void RenderProcessReady(content::RenderProcessHost* host);
  void RenderProcessDisconnected(int host_id);

  // content::BrowserChildProcessObserver:
  void BrowserChildProcessLaunchedAndConnected(
      const content::ChildProcessData& data) override;
  void BrowserChildProcessHostDisconnected(
      const content::ChildProcessData& data) override;
  void BrowserChildProcessCrashed(
      const content::ChildProcessData& data,
      const content::ChildProcessTerminationInfo& info) override;
  void BrowserChildProcessKilled(
      const content::ChildProcessData& data,
      const content::ChildProcessTerminationInfo& info) override;

 private:
  explicit App(v8::Isolate* isolate);
  ~App() override;

  // Emits on the wrapper inside its own context, so notifications that come
  // from native tasks (a signal's quit) reach JavaScript too.
  template <typename... Args>
  bool EmitEvent(std::string_view name, Args&&... args);

  // Lifecycle and identity.
  void Quit();
  void Exit(gin::Arguments* args);
  void Focus(gin::Arguments* args);
  std::string GetName();
  void SetName(const std::string& name);
  std::string GetVersion();
  void SetVersion(const std::string& version);
  bool IsReady();
  v8::Local<v8::Promise> WhenReady(v8::Isolate* isolate);
  void SetDesktopName(const std::string& desktop_name);
  bool SetBadgeCount(gin::Arguments* args);
  int GetBadgeCount();
  bool IsUnityRunning();
  bool IsPackaged();
  bool Relaunch(gin::Arguments* args);

  // Paths.
  void SetAppPath(gin::Arguments* args);
  base::FilePath GetPath(gin::Arguments* args, const std::string& name);
  void SetPath(gin::Arguments* args,
               const std::string& name,
               const base::FilePath& path);
  void SetAppLogsPath(gin::Arguments* args,
                      std::optional<base::FilePath> path);

  // Locale.
  std::string GetLocale();
  std::vector<std::string> GetPreferredSystemLanguages();
  std::string GetSystemLocale(gin::Arguments* args);
  std::string GetLocaleCountryCode();

  // Single instance.
  bool HasSingleInstanceLock() const;
  bool RequestSingleInstanceLock(gin::Arguments* args);
  void ReleaseSingleInstanceLock();
  // Another instance's notification, on the UI thread: handled at once
  // when the application is ready, else once it is. False while shutting
  // down.
  bool OnProcessSingletonNotification(std::vector<std::string> argv,
                                      base::FilePath current_directory,
                                      std::vector<uint8_t> additional_data);
  void OnSecondInstance(std::vector<std::string> argv,
                        base::FilePath current_directory,
                        std::vector<uint8_t> additional_data);

  // Certificates.
  struct CertificateImport;
  void ImportCertificate(gin::Arguments* args);
  void OnCertificateManagerModelCreated(
      CertificateImport import,
      base::OnceCallback<void(int)> callback,
      std::unique_ptr<CertificateManagerModel> model);
  int ImportIntoCertStore(const CertificateImport& import);

  // Processes.
  std::vector<gin_helper::Dictionary> GetAppMetrics(v8::Isolate* isolate);
  void ChildProcessGone(const content::ChildProcessData& data,
                        const content::ChildProcessTerminationInfo& info);

  // GPU, sandbox, accessibility, host resolver.
  void DisableHardwareAcceleration(gin::Arguments* args);
  void DisableDomainBlockingFor3DAPIs(gin::Arguments* args);
  void EnableSandbox(gin::Arguments* args);
  bool IsAccessibilitySupportEnabled();
  void SetAccessibilitySupportEnabled(gin::Arguments* args, bool enabled);
  v8::Local<v8::Value> GetGPUFeatureStatus(v8::Isolate* isolate);
  v8::Local<v8::Promise> GetGPUInfo(v8::Isolate* isolate,
                                    const std::string& info_type);
  void ConfigureHostResolver(gin::Arguments* args);

  // Desktop integration.
  v8::Local<v8::Promise> GetFileIcon(gin::Arguments* args,
                                     const base::FilePath& path);
  void AddRecentDocument(const base::FilePath& path);
  void ClearRecentDocuments();
  bool IsDefaultProtocolClient(const std::string& protocol,
                               gin::Arguments* args);
  bool SetAsDefaultProtocolClient(const std::string& protocol,
                                  gin::Arguments* args);
  bool RemoveAsDefaultProtocolClient(gin::Arguments* args);
  std::u16string GetApplicationNameForProtocol(const std::string& url);
  v8::Local<v8::Value> GetLoginItemSettings(gin::Arguments* args);
  void SetLoginItemSettings(gin::Arguments* args);
  bool IsEmojiPanelSupported();
  void SetAboutPanelOptions(base::Value::Dict options);
  void ShowAboutPanel();
  std::string GetUserAgentFallback();
  void SetUserAgentFallback(const std::string& user_agent);

  v8::Isolate* const isolate_;
  // Present while this process holds the single-instance lock.
  std::unique_ptr<ProcessSingleton> process_singleton_;
  // The lock was taken before the IO thread existed: watching starts when
  // the main loop is about to run.
  bool watch_singleton_socket_on_creation_ = false;
  // Asked for before the GPU data manager existed; applied when it is.
  bool disable_hw_acceleration_ = false;
  bool disable_domain_blocking_for_3dapis_ = false;
  // Made by the first importCertificate(), kept for later ones.
  std::unique_ptr<CertificateManagerModel> certificate_manager_model_;
  // Every live process by child-process id; the browser itself is -1.
  std::map<int, std::unique_ptr<ProcessMetric>> app_metrics_;
  base::FilePath app_path_;
  int exit_code_ = 0;
  v8::Global<v8::Promise::Resolver> ready_resolver_;
  v8::Global<v8::Context> ready_context_;
  // Replies of pending file-icon loads go nowhere once the App is gone.
  base::WeakPtrFactory<App> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_APP_H_

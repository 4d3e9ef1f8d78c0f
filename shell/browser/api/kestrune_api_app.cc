/*
 * Implements the script-visible app object as one App per process. Lifecycle, GPU and
 * child-process notifications come in through observer methods and leave as JavaScript events by
 * way of EmitEvent, while script calls are passed to Browser, PathService, the GPU data manager or
 * the network service. Choices made too early to apply are kept in members until
 * OnPreCreateThreads and OnPreMainMessageLoopRun pick them up. The process callbacks keep
 * app_metrics_ current for GetAppMetrics. Browser can be absent, so methods that need it check
 * first and otherwise do nothing or return a neutral value.
 */
#include "shell/browser/api/kestrune_api_app.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/feature_list.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/path_service.h"
#include "base/process/process_handle.h"
#include "base/strings/utf_string_conversions.h"
#include "base/system/sys_info.h"
#include "base/task/single_thread_task_runner.h"
#include "chrome/browser/icon_manager.h"
#include "chrome/browser/process_singleton.h"
#include "chrome/common/chrome_paths.h"
#include "content/public/browser/browser_accessibility_state.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/child_process_host.h"
#include "content/public/browser/gpu_data_manager.h"
#include "content/public/browser/network_service_instance.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/common/content_switches.h"
#include "content/public/common/process_type.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "net/base/features.h"
#include "net/base/net_errors.h"
#include "net/cert/nss_cert_database.h"
#include "net/dns/public/dns_over_https_config.h"
#include "shell/browser/api/gpuinfo_manager.h"
#include "shell/browser/api/kestrune_api_utility_process.h"
#include "shell/browser/browser.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/certificate_manager_model.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/kestrune_browser_main_parts.h"
#include "shell/browser/relauncher.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/application_info.h"
#include "shell/common/desktop_name_variable.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/kestrune_command_line.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_switches.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/packaged_app.h"
#include "shell/common/thread_restrictions.h"
#include "shell/common/v8_value_serializer.h"
#include "net/base/net_errors.h"
#include "net/cert/x509_certificate.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/net_converter.h"
#include "shell/common/gin_helper/callback.h"

namespace kestrune::api {

namespace {

// Set by the first Create and cleared by the destructor. It is null before that, so callers of
// App::Get must allow for null.
App* g_app = nullptr;

// One row of the lookup table: the name a script passes to getPath or setPath, and the PathService
// key it selects.
struct PathName {
  std::string_view name;
  int key;
};

// Sorted by name (byte order) for the lookup.
constexpr PathName kPathNames[] = {
    {"appData", DIR_APP_DATA},
    {"cache", chrome::DIR_POSIX_CACHE},
    {"crashDumps", DIR_CRASH_DUMPS},
    {"desktop", base::DIR_USER_DESKTOP},
    {"documents", chrome::DIR_USER_DOCUMENTS},
    {"downloads", chrome::DIR_DEFAULT_DOWNLOADS},
    {"exe", base::FILE_EXE},
    {"home", base::DIR_HOME},
    {"logs", DIR_APP_LOGS},
    {"module", base::FILE_MODULE},
    {"music", chrome::DIR_USER_MUSIC},
    {"pictures", chrome::DIR_USER_PICTURES},
    {"sessionData", DIR_SESSION_DATA},
    {"temp", base::DIR_TEMP},
    {"userCache", DIR_USER_CACHE},
    {"userData", chrome::DIR_USER_DATA},
    {"userDesktop", base::DIR_USER_DESKTOP},
    {"videos", chrome::DIR_USER_VIDEOS},
};

// Evaluated at compile time. The comparison is strict, so a duplicate name fails the build just as
// a misplaced one does; the binary search in GetPathKey relies on this order.
constexpr bool IsSortedByName() {
  for (size_t i = 1; i < std::size(kPathNames); ++i) {
    if (!(kPathNames[i - 1].name < kPathNames[i].name))
      return false;
  }
  return true;
}
static_assert(IsSortedByName(), "the path names must stay sorted");

// Appended to the user data directory when setAppLogsPath() is called without a path.
constexpr char kLogsDirName[] = "logs";

// The strings configureHostResolver() accepts for secureDnsMode. The lookup needs them sorted by
// name, which the assertion below enforces, so a new mode must go in its alphabetical place.
constexpr EnumNameEntry<net::SecureDnsMode> kSecureDnsModes[] = {
    {"automatic", net::SecureDnsMode::kAutomatic},
    {"off", net::SecureDnsMode::kOff},
    {"secure", net::SecureDnsMode::kSecure},
};
static_assert(IsSortedEnumTable(kSecureDnsModes));


}  // namespace

// The address of this object is what gin uses to recognize a wrapped App, so there must be exactly
// one.
gin::WrapperInfo App::kWrapperInfo = {gin::kEmbedderNativeGin};

// Starts observing Browser if there is one and seeds the metrics map. No child-process callback
// reports the browser process itself, so its entry has to be made here, under an ID that no child
// can have.
App::App(v8::Isolate* isolate) : isolate_(isolate) {
  if (Browser* browser = Browser::Get())
    browser->AddObserver(this);
  // The browser process itself, always first.
  app_metrics_[content::ChildProcessHost::kInvalidUniqueID] =
      std::make_unique<ProcessMetric>(
          content::PROCESS_TYPE_BROWSER, base::GetCurrentProcId(),
          base::ProcessMetrics::CreateCurrentProcessMetrics());
}

App::~App() {
  if (Browser* browser = Browser::Get())
    browser->RemoveObserver(this);
  // GetInstance would create the manager if it did not exist yet. Checking Initialized first keeps
  // destruction from bringing one up only to remove an observer from it.
  if (content::GpuDataManager::Initialized())
    content::GpuDataManager::GetInstance()->RemoveObserver(this);
  content::BrowserChildProcessObserver::Remove(this);
  // Cleared only when it still points here, so that destroying some other App would not lose the
  // registered one.
  if (g_app == this)
    g_app = nullptr;
}

// static
gin::Handle<App> App::Create(v8::Isolate* isolate) {
  // The first call fixes the instance; later calls return a handle to that same object, so its
  // listeners and state are shared by whoever asks for it.
  if (!g_app)
    g_app = new App(isolate);
  return gin::CreateHandle(isolate, g_app);
}

// static
App* App::Get() {
  return g_app;
}

// static
std::optional<int> App::GetPathKey(std::string_view name) {
  // Binary search for the first entry not less than the name. That is only a candidate: "user"
  // lands on "userCache", so the equality check below is what rejects unknown names. A name past
  // the last entry ends at std::end, which must be tested before it is dereferenced.
  auto it = std::lower_bound(
      std::begin(kPathNames), std::end(kPathNames), name,
      [](const PathName& entry, std::string_view key) {
        return entry.name < key;
      });
  if (it == std::end(kPathNames) || it->name != name)
    return std::nullopt;
  return it->key;
}

// static
std::string App::CountryCodeFromLocaleName(std::string_view locale) {
  // Drops the encoding suffix. Without a dot, find returns npos and substr keeps the whole name.
  // "en_US.UTF-8" becomes "en_US" here and "US" at the end, while "C.UTF-8" becomes "C", has no
  // underscore and gives an empty string.
  locale = locale.substr(0, locale.find('.'));
  const size_t underscore = locale.find('_');
  // The second test covers a name that ends in its underscore, such as "en_", which has no region
  // to take.
  if (underscore == std::string_view::npos || underscore + 1 >= locale.size())
    return std::string();
  std::string_view region = locale.substr(underscore + 1);
  // Only a two-character region counts as a country code; a numeric area such as the one in
  // "es_419" gives an empty string.
  return region.size() == 2 ? std::string(region) : std::string();
}

// static
std::vector<std::string> App::RelaunchArguments(
    const std::optional<base::FilePath>& exec_path,
    const std::optional<std::vector<std::string>>& args) {
  // With neither option the new process repeats this one's command line. Giving either one
  // replaces that line: only args means this executable with those arguments, and only exec_path
  // means that program with no arguments at all.
  if (!exec_path && !args)
    return KestruneCommandLine::AsUtf8();
  std::vector<std::string> argv;
  base::FilePath program =
      exec_path ? *exec_path : base::FilePath();
  // Covers both a missing exec_path and one given as an empty string, so the first element falls
  // back to the running executable.
  if (program.empty())
    base::PathService::Get(base::FILE_EXE, &program);
  argv.push_back(program.value());
  if (args)
    argv.insert(argv.end(), args->begin(), args->end());
  return argv;
}

// Starts from the event emitter mixin's template, so the object has the emitter methods as well as
// those listed here. The strings are the names scripts use. isPackaged has a getter only;
// userAgentFallback has a getter and a setter.
gin::ObjectTemplateBuilder App::GetObjectTemplateBuilder(v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<App>::GetObjectTemplateBuilder(isolate)
      .SetMethod("quit", &App::Quit)
      .SetMethod("exit", &App::Exit)
      .SetMethod("focus", &App::Focus)
      .SetMethod("getVersion", &App::GetVersion)
      .SetMethod("setVersion", &App::SetVersion)
      .SetMethod("getName", &App::GetName)
      .SetMethod("setName", &App::SetName)
      .SetMethod("isReady", &App::IsReady)
      .SetMethod("whenReady", &App::WhenReady)
      .SetMethod("setBadgeCount", &App::SetBadgeCount)
      .SetMethod("getBadgeCount", &App::GetBadgeCount)
      .SetMethod("isUnityRunning", &App::IsUnityRunning)
      .SetMethod("addRecentDocument", &App::AddRecentDocument)
      .SetMethod("clearRecentDocuments", &App::ClearRecentDocuments)
      .SetMethod("isDefaultProtocolClient", &App::IsDefaultProtocolClient)
      .SetMethod("setAsDefaultProtocolClient",
                 &App::SetAsDefaultProtocolClient)
      .SetMethod("removeAsDefaultProtocolClient",
                 &App::RemoveAsDefaultProtocolClient)
      .SetMethod("getApplicationNameForProtocol",
                 &App::GetApplicationNameForProtocol)
      .SetMethod("getLoginItemSettings", &App::GetLoginItemSettings)
      .SetMethod("setLoginItemSettings", &App::SetLoginItemSettings)
      .SetMethod("isEmojiPanelSupported", &App::IsEmojiPanelSupported)
      .SetMethod("setAboutPanelOptions", &App::SetAboutPanelOptions)
      .SetMethod("showAboutPanel", &App::ShowAboutPanel)
      .SetProperty("isPackaged", &App::IsPackaged)
      .SetMethod("setAppPath", &App::SetAppPath)
      .SetMethod("getAppPath", &App::GetAppPath)
      .SetMethod("setPath", &App::SetPath)
      .SetMethod("getPath", &App::GetPath)
      .SetMethod("setAppLogsPath", &App::SetAppLogsPath)
      .SetMethod("setDesktopName", &App::SetDesktopName)
      .SetMethod("getLocale", &App::GetLocale)
      .SetMethod("getPreferredSystemLanguages",
                 &App::GetPreferredSystemLanguages)
      .SetMethod("getSystemLocale", &App::GetSystemLocale)
      .SetMethod("getLocaleCountryCode", &App::GetLocaleCountryCode)
      .SetMethod("importCertificate", &App::ImportCertificate)
      .SetMethod("hasSingleInstanceLock", &App::HasSingleInstanceLock)
      .SetMethod("requestSingleInstanceLock", &App::RequestSingleInstanceLock)
      .SetMethod("releaseSingleInstanceLock", &App::ReleaseSingleInstanceLock)
      .SetMethod("relaunch", &App::Relaunch)
      .SetMethod("isAccessibilitySupportEnabled",
                 &App::IsAccessibilitySupportEnabled)
      .SetMethod("setAccessibilitySupportEnabled",
                 &App::SetAccessibilitySupportEnabled)
      .SetMethod("disableHardwareAcceleration",
                 &App::DisableHardwareAcceleration)
      .SetMethod("disableDomainBlockingFor3DAPIs",
                 &App::DisableDomainBlockingFor3DAPIs)
      .SetMethod("getFileIcon", &App::GetFileIcon)
      .SetMethod("getAppMetrics", &App::GetAppMetrics)
      .SetMethod("getGPUFeatureStatus", &App::GetGPUFeatureStatus)
      .SetMethod("getGPUInfo", &App::GetGPUInfo)
      .SetProperty("userAgentFallback", &App::GetUserAgentFallback,
                   &App::SetUserAgentFallback)
      .SetMethod("configureHostResolver", &App::ConfigureHostResolver)
      .SetMethod("enableSandbox", &App::EnableSandbox);
}

const char* App::GetTypeName() {
  return "App";
}

// Emits on the JavaScript wrapper of this object and returns whether a listener prevented the
// default. If the wrapper or its context is gone, no event is sent and the result is false, so the
// caller goes on with its default action.
template <typename... Args>
bool App::EmitEvent(std::string_view name, Args&&... args) {
  // The notifications come from native code, where no handle scope or entered context can be
  // assumed; both are set up here before any V8 object is touched.
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return false;
  v8::Local<v8::Context> context;
  if (!wrapper->GetCreationContext().ToLocal(&context))
    return false;
  v8::Context::Scope context_scope(context);
  return gin_helper::EmitWithEvent(isolate_, wrapper, name,
                                   std::forward<Args>(args)...);
}

// Asks the script whether to accept a certificate that failed verification. The answer goes to
// callback as a net error code: 0 accepts the certificate, and cert_error passed back unchanged
// refuses it. A listener that prevents the default takes over the decision and may answer later.
void App::AllowCertificateError(content::WebContents* web_contents,
                                int cert_error,
                                const GURL& request_url,
                                const std::vector<uint8_t>& certificate_der,
                                bool is_main_frame_request,
                                base::OnceCallback<void(int)> callback) {
  // Whichever comes first decides: the default denial or the script.
  auto decide = std::make_shared<base::OnceCallback<void(int)>>(
      std::move(callback));
  auto run = [cert_error](std::shared_ptr<base::OnceCallback<void(int)>> once,
                          bool trusted) {
    // Running a OnceCallback as an rvalue leaves it null, so a second answer finds nothing to run.
    // The shared pointer lets the script function and the default path below see that same state.
    if (*once)
      std::move(*once).Run(trusted ? 0 : cert_error);
  };
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope handle_scope(isolate);
  scoped_refptr<net::X509Certificate> certificate =
      net::X509Certificate::CreateFromBytes(std::string_view(
          reinterpret_cast<const char*>(certificate_der.data()),
          certificate_der.size()));
  auto js_callback = base::BindRepeating(
      [](decltype(run) run,
         std::shared_ptr<base::OnceCallback<void(int)>> once,
         gin_helper::Arguments* args) {
        v8::Local<v8::Value> trusted;
        if (!args->GetNext(&trusted)) {
          // "Insufficient number of arguments."; nothing is decided.
          args->ThrowConversionError();
          return;
        }
        // The argument is read by truthiness, so 1 or a non-empty string also accepts the
        // certificate.
        run(once, trusted->BooleanValue(args->isolate()));
      },
      run, decide);
  const bool prevented = Emit(
      "certificate-error", web_contents, request_url.spec(),
      net::ErrorToString(cert_error), certificate,
      gin_helper::CreateFunctionFromTranslater(isolate, js_callback, true),
      is_main_frame_request);
  // If a listener already called the callback but did not prevent the default, this denial finds
  // the callback used up and changes nothing. The script's answer stands.
  if (!prevented)
    run(decide, false);
}

// The flag is only ever raised, never lowered, so a refusal already recorded by another observer
// survives. OnWillQuit and OnOpenFile follow the same rule.
void App::OnBeforeQuit(bool* prevent_default) {
  if (EmitEvent("before-quit"))
    *prevent_default = true;
}

void App::OnWillQuit(bool* prevent_default) {
  if (EmitEvent("will-quit"))
    *prevent_default = true;
}

void App::OnWindowAllClosed() {
  EmitEvent("window-all-closed");
}

void App::OnQuit() {
  // The code is the one Exit recorded. The event goes out while the single-instance lock is still
  // held, so listeners finish before another instance can take over.
  EmitEvent("quit", exit_code_);
  // The lock goes with the application.
  ReleaseSingleInstanceLock();
}

void App::OnOpenFile(bool* prevent_default, const std::string& file_path) {
  if (EmitEvent("open-file", file_path))
    *prevent_default = true;
}

void App::OnOpenURL(const std::string& url) {
  EmitEvent("open-url", url);
}

void App::OnActivate(bool has_visible_windows) {
  EmitEvent("activate", has_visible_windows);
}

void App::OnWillFinishLaunching() {
  EmitEvent("will-finish-launching");
}

void App::OnFinishLaunching(base::Value::Dict launch_info) {
  EmitEvent("ready", std::move(launch_info));
}

// The event carries the state read at this moment, not the value that was requested.
void App::OnAccessibilitySupportChanged() {
  EmitEvent("accessibility-support-changed", IsAccessibilitySupportEnabled());
}

// Applies what scripts asked for before the GPU data manager existed. From here on Initialized is
// true, and the two disable methods act on the manager directly instead of setting these flags.
void App::OnPreCreateThreads() {
  content::GpuDataManager* gpu_data_manager =
      content::GpuDataManager::GetInstance();
  gpu_data_manager->AddObserver(this);
  if (disable_hw_acceleration_)
    gpu_data_manager->DisableHardwareAcceleration();
  if (disable_domain_blocking_for_3dapis_)
    gpu_data_manager->DisableDomainBlockingFor3DAPIsForTesting();
}

void App::OnGpuInfoUpdate() {
  EmitEvent("gpu-info-update");
}

void App::OnGpuProcessCrashed() {
  EmitEvent("gpu-process-crashed", true);
}

// Metrics are keyed by host ID, not process ID. A host that gets a new process under the same ID
// replaces its old entry, so the map holds one live process per host.
void App::RenderProcessReady(content::RenderProcessHost* host) {
  const base::ProcessId pid = host->GetProcessId();
  app_metrics_[host->GetID()] = std::make_unique<ProcessMetric>(
      content::PROCESS_TYPE_RENDERER, pid,
      base::ProcessMetrics::CreateProcessMetrics(pid));
}

void App::RenderProcessDisconnected(int host_id) {
  // Erasing an ID that is not in the map does nothing, so notifications that overlap for one
  // process are harmless.
  app_metrics_.erase(host_id);
}

// Covers children that are not renderers. They share the map with renderers, which works because
// Chromium draws both kinds of ID from one sequence. Only these entries carry a service name and a
// display name.
void App::BrowserChildProcessLaunchedAndConnected(
    const content::ChildProcessData& data) {
  app_metrics_[data.id] = std::make_unique<ProcessMetric>(
      data.process_type, data.pid,
      base::ProcessMetrics::CreateProcessMetrics(data.pid), data.metrics_name,
      base::UTF16ToUTF8(data.name));
}

void App::BrowserChildProcessHostDisconnected(
    const content::ChildProcessData& data) {
  app_metrics_.erase(data.id);
}

void App::BrowserChildProcessCrashed(
    const content::ChildProcessData& data,
    const content::ChildProcessTerminationInfo& info) {
  // Removed before the event is sent, so a child-process-gone listener that calls getAppMetrics()
  // no longer sees the dead process.
  app_metrics_.erase(data.id);
  ChildProcessGone(data, info);
}

// Handled like a crash; the reason field of the event, taken from the termination status, tells
// the two apart.
void App::BrowserChildProcessKilled(
    const content::ChildProcessData& data,
    const content::ChildProcessTerminationInfo& info) {
  app_metrics_.erase(data.id);
  ChildProcessGone(data, info);
}

// Shared tail of the crashed and killed notifications: describes the process in a details object,
// settles the utility process wrapper if there is one, then emits child-process-gone.
void App::ChildProcessGone(const content::ChildProcessData& data,
                           const content::ChildProcessTerminationInfo& info) {
  v8::HandleScope handle_scope(isolate_);
  gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate_);
  details.Set("type", content::GetProcessTypeNameInEnglish(data.process_type));
  details.Set("reason", TerminationStatusName(info.status));
  details.Set("exitCode", info.exit_code);
  details.Set("serviceName", data.metrics_name);
  // The key is left out when there is no name, so scripts can test for its presence.
  if (!data.name.empty())
    details.Set("name", base::UTF16ToUTF8(data.name));
  // A utility process of the utilityProcess module ends first (what it
  // sent before is delivered, then its "exit").
  if (data.process_type == content::PROCESS_TYPE_UTILITY) {
    // Null for utility processes that the module did not start, such as the engine's own services;
    // those get only the event below.
    if (api::UtilityProcessWrapper* wrapper =
            api::UtilityProcessWrapper::FromProcessId(data.pid)) {
      wrapper->OnProcessEnded(info.exit_code);
    }
  }
  EmitEvent("child-process-gone", details);
}

// What one importCertificate() call asked for, read when it was made.
struct App::CertificateImport {
  // Stays empty when the script gave no certificate option, in which case ImportIntoCertStore
  // returns -1 without reading anything.
  base::FilePath path;
  std::u16string password;
  // Off unless asked for: the further certificates of a bundle are not
  // trusted as authorities, and its key cannot be exported again.
  bool trust_authorities = false;
  bool extractable = false;
};

// Reads the options into a CertificateImport, then runs the import at once or after the
// certificate model has been created. Bad arguments throw; a failed import is reported through the
// callback's result code instead.
void App::ImportCertificate(gin::Arguments* args) {
  // Peeking leaves the argument in place for GetNext below. It lets a missing or non-object first
  // argument get its own TypeError instead of the generic conversion error.
  v8::Local<v8::Value> options_value = args->PeekNext();
  if (options_value.IsEmpty() || !options_value->IsObject()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowTypeError("Expected options to be an object");
    return;
  }
  gin_helper::Dictionary options;
  base::OnceCallback<void(int)> callback;
  if (!args->GetNext(&options) || !args->GetNext(&callback)) {
    args->ThrowError();
    return;
  }
  CertificateImport import;
  std::string path;
  // Each option is optional: a key that is missing or does not convert leaves the struct's
  // default.
  if (options.Get("certificate", &path))
    import.path = base::FilePath(path);
  std::string password;
  if (options.Get("password", &password))
    import.password = base::UTF8ToUTF16(password);
  options.Get("trustAuthorities", &import.trust_authorities);
  options.Get("extractable", &import.extractable);

  // Once a model is held, the callback runs before importCertificate() returns. The first import
  // has to wait for the model, so scripts can meet either order.
  if (certificate_manager_model_) {
    std::move(callback).Run(ImportIntoCertStore(import));
    return;
  }
  CertificateManagerModel::Create(base::BindOnce(
      &App::OnCertificateManagerModelCreated, base::Unretained(this),
      std::move(import), std::move(callback)));
}

void App::OnCertificateManagerModelCreated(
    CertificateImport import,
    base::OnceCallback<void(int)> callback,
    std::unique_ptr<CertificateManagerModel> model) {
  // Imports started before the first model arrived each bring their own. A later model replaces
  // the earlier one, but a null result does not, so such an import can still use the model already
  // held.
  if (model)
    certificate_manager_model_ = std::move(model);
  std::move(callback).Run(certificate_manager_model_
                              ? ImportIntoCertStore(import)
                              : net::ERR_PKCS12_IMPORT_FAILED);
}

// Returns net::OK or a net error code from the import, or -1 when the file cannot be read.
// certificate_manager_model_ must be set; both callers check it first.
int App::ImportIntoCertStore(const CertificateImport& import) {
  // Bundles are small; a file much larger than any is not one.
  constexpr size_t kMaxBundleSize = 16 * 1024 * 1024;
  std::string data;
  {
    ScopedAllowBlockingForKestrune allow_blocking;
    // The read reports failure when the file exceeds the limit of 16777216 bytes, so an oversized
    // file ends here too and a truncated bundle is never handed to the importer.
    if (import.path.empty() ||
        !base::ReadFileToStringWithMaxSize(import.path, &data,
                                           kMaxBundleSize)) {
      return -1;
    }
  }
  net::ScopedCERTCertificateList imported_certs;
  // The private slot is where the bundle's key and certificates go. The scoped types release the
  // slot and the certificate list on return.
  crypto::ScopedPK11Slot slot =
      certificate_manager_model_->cert_db()->GetPrivateSlot();
  const int result = certificate_manager_model_->ImportPkcs12Bundle(
      slot.get(), data, import.password, import.extractable, &imported_certs);
  // Trust is changed only after a successful import and only on request. With three certificates
  // imported, index 0 is skipped and indexes 1 and 2 are examined, so an end-entity certificate
  // among them gains no trust.
  if (result == net::OK && import.trust_authorities) {
    // The first one is the client's own certificate; only the authorities
    // among the rest become trusted.
    for (size_t i = 1; i < imported_certs.size(); ++i) {
      CERTCertificate* cert = imported_certs[i].get();
      if (net::NSSCertDatabase::IsCACertificate(cert)) {
        certificate_manager_model_->SetCertificateTrust(
            cert, net::CA_CERT, net::NSSCertDatabase::TRUSTED_SSL);
      }
    }
  }
  return result;
}

// Builds one entry per process in app_metrics_. CPU usage is measured between successive calls on
// the same ProcessMetrics object, which is why those objects are kept in the map instead of being
// made here.
std::vector<gin_helper::Dictionary> App::GetAppMetrics(v8::Isolate* isolate) {
  std::vector<gin_helper::Dictionary> result;
  result.reserve(app_metrics_.size());
  // At least 1, because it is the divisor below. The raw figure counts one fully busy core as 100,
  // so two busy cores on an 8-processor machine read 200 and are reported as 25.
  const int processors = std::max(1, base::SysInfo::NumberOfProcessors());
  for (const auto& [id, metric] : app_metrics_) {
    gin_helper::Dictionary entry = gin_helper::Dictionary::CreateEmpty(isolate);
    gin_helper::Dictionary cpu = gin_helper::Dictionary::CreateEmpty(isolate);
    cpu.Set("percentCPUUsage",
            metric->metrics->GetPlatformIndependentCPUUsage() / processors);
    cpu.Set("idleWakeupsPerSecond", metric->metrics->GetIdleWakeupsPerSecond());
    entry.Set("cpu", cpu);
    entry.Set("pid", metric->process.Pid());
    entry.Set("type", content::GetProcessTypeNameInEnglish(metric->type));
    // A null time means the creation time could not be determined; scripts then get 0 instead of a
    // converted null value.
    const base::Time creation = metric->process.CreationTime();
    entry.Set("creationTime",
              creation.is_null() ? 0.0 : creation.InMillisecondsFSinceUnixEpoch());
    if (!metric->service_name.empty())
      entry.Set("serviceName", metric->service_name);
    if (!metric->name.empty())
      entry.Set("name", metric->name);
    result.push_back(entry);
  }
  return result;
}

// Throws once the app is ready, because the GPU setup has been decided by then. Before that the
// request goes to the manager if it exists, or waits in a flag for OnPreCreateThreads.
void App::DisableHardwareAcceleration(gin::Arguments* args) {
  if (IsReady()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError(
            "app.disableHardwareAcceleration() can only be called before app "
            "is ready");
    return;
  }
  if (content::GpuDataManager::Initialized())
    content::GpuDataManager::GetInstance()->DisableHardwareAcceleration();
  else
    disable_hw_acceleration_ = true;
}

// Same timing rule as DisableHardwareAcceleration, with its own flag for the period before the
// manager exists.
void App::DisableDomainBlockingFor3DAPIs(gin::Arguments* args) {
  if (IsReady()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError(
            "app.disableDomainBlockingFor3DAPIs() can only be called before "
            "app is ready");
    return;
  }
  if (content::GpuDataManager::Initialized()) {
    content::GpuDataManager::GetInstance()
        ->DisableDomainBlockingFor3DAPIsForTesting();
  } else {
    disable_domain_blocking_for_3dapis_ = true;
  }
}

// Edits this process's own command line, so it has to run before the switches are acted on; after
// ready it throws.
void App::EnableSandbox(gin::Arguments* args) {
  if (IsReady()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError("app.enableSandbox() can only be called before app is ready");
    return;
  }
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  if (command_line->HasSwitch(switches::kNoSandbox)) {
    // Exactly "--no-sandbox" goes; anything that only resembles it stays.
    const std::string no_sandbox = std::string("--") + switches::kNoSandbox;
    // The remaining arguments are collected in their original order, program name first, and
    // parsed again, so the argument list and the parsed switches agree with each other.
    base::CommandLine::StringVector argv;
    for (const std::string& arg : command_line->argv()) {
      if (arg != no_sandbox)
        argv.push_back(arg);
    }
    command_line->InitFromArgv(argv);
  }
  command_line->AppendSwitch(switches::kEnableSandbox);
}

// True only for the complete mode. A partial accessibility mode reads as false.
bool App::IsAccessibilitySupportEnabled() {
  return content::BrowserAccessibilityState::GetInstance()
             ->GetAccessibilityMode() == ui::kAXModeComplete;
}

// Needs a ready app, the opposite of the setters above. The event is not emitted here: Browser is
// told about the change, and the App hears of it as an observer.
void App::SetAccessibilitySupportEnabled(gin::Arguments* args, bool enabled) {
  if (!IsReady()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError(
            "app.setAccessibilitySupportEnabled() can only be called after app "
            "is ready");
    return;
  }
  content::BrowserAccessibilityState* state =
      content::BrowserAccessibilityState::GetInstance();
  if (enabled)
    state->OnScreenReaderDetected();
  else
    state->DisableAccessibility();
  if (Browser* browser = Browser::Get())
    browser->OnAccessibilitySupportChanged();
}

v8::Local<v8::Value> App::GetGPUFeatureStatus(v8::Isolate* isolate) {
  return gin::ConvertToV8(
      isolate, content::GpuDataManager::GetInstance()->GetFeatureStatus());
}

// Answers through a promise even for bad input: an unknown type or refused GPU access rejects and
// does not throw.
v8::Local<v8::Promise> App::GetGPUInfo(v8::Isolate* isolate,
                                       const std::string& info_type) {
  gin_helper::Promise<base::Value::Dict> promise(isolate);
  // Taken before the promise is moved into the manager, since the local object no longer holds it
  // afterwards.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  if (info_type != "basic" && info_type != "complete") {
    promise.RejectWithErrorMessage(
        "Invalid info type. Use 'basic' or 'complete'");
    return handle;
  }
  std::string reason;
  if (!content::GpuDataManager::GetInstance()->GpuAccessAllowed(&reason)) {
    promise.RejectWithErrorMessage("GPU access not allowed. Reason: " + reason);
    return handle;
  }
  // "complete" has nothing more to wait for here: both are the basic
  // information, collected now.
  GPUInfoManager::GetInstance()->FetchBasicInfo(std::move(promise));
  return handle;
}

// Collects the whole resolver configuration in locals, starting from feature defaults and
// overwriting them with the script's options, and hands it over in one call at the end. Each call
// starts from the defaults again, so an option left out returns to its default instead of keeping
// what an earlier call set.
void App::ConfigureHostResolver(gin::Arguments* args) {
  gin_helper::ErrorThrower thrower(args->isolate());
  if (!IsReady()) {
    thrower.ThrowError(
        "configureHostResolver cannot be called before the app is ready");
    return;
  }
  gin_helper::Dictionary options;
  if (!args->GetNext(&options)) {
    args->ThrowError();
    return;
  }

  // The engine's defaults first.
  net::SecureDnsMode secure_dns_mode = net::SecureDnsMode::kOff;
  std::string default_templates;
  if (base::FeatureList::IsEnabled(net::features::kDnsOverHttps)) {
    // With the feature on, the fallback parameter chooses between automatic, which may fall back
    // to plain DNS, and secure, which may not.
    secure_dns_mode = net::features::kDnsOverHttpsFallbackParam.Get()
                          ? net::SecureDnsMode::kAutomatic
                          : net::SecureDnsMode::kSecure;
    default_templates = net::features::kDnsOverHttpsTemplatesParam.Get();
  }
  net::DnsOverHttpsConfig doh_config;
  // Feature templates are parsed leniently, so an invalid one is skipped. Templates from the
  // script are parsed strictly below, and one bad entry rejects the call.
  if (!default_templates.empty() &&
      secure_dns_mode != net::SecureDnsMode::kOff) {
    doh_config = net::DnsOverHttpsConfig::FromStringLax(default_templates);
  }
  bool enable_built_in_resolver =
      base::FeatureList::IsEnabled(net::features::kAsyncDns);
  bool additional_dns_query_types_enabled = true;

  // The keys in this order; the first bad one stops the call before
  // anything is applied. A boolean is the value's truthiness: only a getter
  // that throws fails to give one.
  if (options.Has("enableBuiltInResolver") &&
      !options.Get("enableBuiltInResolver", &enable_built_in_resolver)) {
    thrower.ThrowTypeError("enableBuiltInResolver must be a boolean");
    return;
  }
  // Has tells an absent key, which keeps the default, from one that is present but unusable, which
  // throws. A value that is not one of the three names leaves the resolver untouched.
  if (options.Has("secureDnsMode")) {
    v8::Local<v8::Value> value;
    if (!options.Get("secureDnsMode", &value) ||
        !ConvertEnumFromStringWithLookup(args->isolate(), value,
                                         kSecureDnsModes, &secure_dns_mode)) {
      thrower.ThrowTypeError(
          "secureDnsMode must be one of: off, automatic, secure");
      return;
    }
  }
  if (options.Has("secureDnsServers")) {
    std::vector<std::string> templates;
    if (!options.Get("secureDnsServers", &templates)) {
      thrower.ThrowTypeError("secureDnsServers must be an array of strings");
      return;
    }
    std::vector<net::DnsOverHttpsServerConfig> servers;
    for (const std::string& server_template : templates) {
      std::optional<net::DnsOverHttpsServerConfig> server =
          net::DnsOverHttpsServerConfig::FromString(server_template);
      if (!server) {
        thrower.ThrowTypeError("not a valid DoH template: " + server_template);
        return;
      }
      servers.push_back(std::move(*server));
    }
    // Replaces the default servers and does not add to them, so an empty array leaves no DoH
    // servers.
    doh_config = net::DnsOverHttpsConfig(std::move(servers));
  }
  if (options.Has("enableAdditionalDnsQueryTypes") &&
      !options.Get("enableAdditionalDnsQueryTypes",
                   &additional_dns_query_types_enabled)) {
    thrower.ThrowTypeError("enableAdditionalDnsQueryTypes must be a boolean");
    return;
  }

  // Nothing above has touched the network service, so every earlier return leaves the current
  // configuration as it was.
  content::GetNetworkService()->ConfigureStubHostResolver(
      enable_built_in_resolver, secure_dns_mode, doh_config,
      additional_dns_query_types_enabled);
}

void App::OnPreMainMessageLoopRun() {
  content::BrowserChildProcessObserver::Add(this);
  // Picks up a lock that was taken before the IO thread existed. Clearing the flag makes sure
  // watching starts once for that lock.
  if (process_singleton_ && watch_singleton_socket_on_creation_) {
    process_singleton_->StartWatching();
    watch_singleton_socket_on_creation_ = false;
  }
}

// The singleton object exists only while the lock is held: a failed request resets it and so does
// a release.
bool App::HasSingleInstanceLock() const {
  return process_singleton_ != nullptr;
}

// Tries to become the single running instance for this user data directory. If another instance
// holds the lock, it is sent this process's command line and the optional value, and the result is
// false.
bool App::RequestSingleInstanceLock(gin::Arguments* args) {
  // Asking again while holding the lock succeeds at once; the new argument is not read.
  if (process_singleton_)
    return true;

  // The value goes first: a value that cannot be cloned throws before
  // anything was asked of another instance or taken, so the exception never
  // stands in for an answer the caller would need.
  std::vector<uint8_t> additional_data;
  v8::Local<v8::Value> value;
  if (args->GetNext(&value)) {
    mojo::CloneableMessage message;
    if (!SerializeV8Value(args->isolate(), value, &message))
      return false;  // The clone error is pending for the caller.
    additional_data = std::move(message.encoded_message);
  }

  base::FilePath user_data_dir;
  {
    // The lock lives in the user data directory, so that directory has to exist before the
    // singleton is used.
    ScopedAllowBlockingForKestrune allow_blocking;
    base::PathService::Get(chrome::DIR_USER_DATA, &user_data_dir);
    // A failure shows as the lock's own error below.
    base::CreateDirectory(user_data_dir);
  }
  process_singleton_ = std::make_unique<ProcessSingleton>(
      user_data_dir, std::move(additional_data),
      base::BindRepeating(&App::OnProcessSingletonNotification,
                          base::Unretained(this)));
  // The holder hears the command line as this instance was started with
  // it, in its order, without the switches the runtime adds for itself.
  if (process_singleton_->NotifyOtherProcessOrCreate(
          KestruneCommandLine::AsUtf8()) != ProcessSingleton::PROCESS_NONE) {
    // Any result other than PROCESS_NONE means the lock was not obtained, whether another instance
    // answered or an error occurred. Dropping the object keeps HasSingleInstanceLock false and
    // lets a later request start afresh.
    process_singleton_.reset();
    return false;
  }
  // Watching the socket needs the IO thread. A request made before it is up only records the wish,
  // and OnPreMainMessageLoopRun starts the watching.
  if (content::BrowserThread::IsThreadInitialized(content::BrowserThread::IO))
    process_singleton_->StartWatching();
  else
    watch_singleton_socket_on_creation_ = true;
  return true;
}

// Does nothing without a lock, so OnQuit can call it after a script has already released. The flag
// is cleared too, so that a pending start of watching is not carried over to a later lock.
void App::ReleaseSingleInstanceLock() {
  if (!process_singleton_)
    return;
  process_singleton_->Cleanup();
  process_singleton_.reset();
  watch_singleton_socket_on_creation_ = false;
}

bool App::OnProcessSingletonNotification(
    std::vector<std::string> argv,
    base::FilePath current_directory,
    std::vector<uint8_t> additional_data) {
  Browser* browser = Browser::Get();
  if (browser && browser->is_ready()) {
    OnSecondInstance(std::move(argv), std::move(current_directory),
                     std::move(additional_data));
  } else {
    // Told once the application is ready; the App lives until the process
    // ends.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE,
        base::BindOnce(&App::OnSecondInstance, base::Unretained(this),
                       std::move(argv), std::move(current_directory),
                       std::move(additional_data)));
  }
  // False only while the browser is shutting down, which tells the singleton that this instance
  // did not take the request.
  return !(browser && browser->is_shutting_down());
}

// Decodes the other instance's value and emits second-instance with its command line, working
// directory and that value. The context is entered here, ahead of EmitEvent, because decoding
// creates objects too.
void App::OnSecondInstance(std::vector<std::string> argv,
                           base::FilePath current_directory,
                           std::vector<uint8_t> additional_data) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return;
  v8::Local<v8::Context> context;
  if (!wrapper->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  // Another process's bytes: whatever does not decode is null, and nothing
  // it makes the engine throw escapes.
  v8::Local<v8::Value> data = v8::Null(isolate_);
  {
    // Its scope ends before the event is emitted, so it swallows errors from decoding but not
    // those thrown by listeners.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> decoded =
        DeserializeV8Value(isolate_, base::make_span(additional_data));
    if (!try_catch.HasCaught() && !decoded.IsEmpty())
      data = decoded;
  }
  EmitEvent("second-instance", argv, current_directory, data);
}

void App::Quit() {
  if (Browser* browser = Browser::Get())
    browser->Quit();
}

void App::Exit(gin::Arguments* args) {
  // Anything but a 32-bit integer counts as no code at all.
  int code = 0;
  // Only a number that is exactly a 32-bit integer is used: 3 exits with 3, while 1.5 or the
  // string "3" exits with 0. Nothing is thrown for a bad argument.
  v8::Local<v8::Value> value = args->PeekNext();
  if (!value.IsEmpty() && value->IsInt32())
    code = value.As<v8::Int32>()->Value();
  // Stored before Browser is asked to exit, because OnQuit reads it for the quit event.
  exit_code_ = code;
  if (Browser* browser = Browser::Get()) {
    browser->Exit(code);
    return;
  }
  // Without a lifecycle there is no loop to end: only the process.
  ::exit(code);
}

void App::Focus(gin::Arguments* args) {
  // The options are for other desktops.
  if (Browser* browser = Browser::Get())
    browser->Focus();
}

// Empty when there is no Browser; GetVersion behaves the same way.
std::string App::GetName() {
  if (Browser* browser = Browser::Get())
    return browser->GetName();
  return std::string();
}

void App::SetName(const std::string& name) {
  if (Browser* browser = Browser::Get())
    browser->SetName(name);
}

std::string App::GetVersion() {
  if (Browser* browser = Browser::Get())
    return browser->GetVersion();
  return std::string();
}

void App::SetVersion(const std::string& version) {
  if (Browser* browser = Browser::Get())
    browser->SetVersion(version);
}

// False both before the ready state and when there is no Browser. The methods with a timing rule
// use this as their gate.
bool App::IsReady() {
  Browser* browser = Browser::Get();
  return browser && browser->is_ready();
}

v8::Local<v8::Promise> App::WhenReady(v8::Isolate* isolate) {
  // Every call hands out the same promise.
  if (ready_resolver_.IsEmpty()) {
    // The promise object moves into the browser's callback, which resolves it. Keeping its
    // resolver in a persistent handle is what lets later calls return the same JavaScript promise.
    auto promise = std::make_unique<gin_helper::Promise<void>>(isolate);
    ready_resolver_.Reset(isolate, promise->GetResolver());
    if (Browser* browser = Browser::Get()) {
      browser->WhenReady(base::BindOnce(
          [](std::unique_ptr<gin_helper::Promise<void>> promise) {
            promise->Resolve();
          },
          std::move(promise)));
    }
  }
  return ready_resolver_.Get(isolate)->GetPromise();
}

void App::SetDesktopName(const std::string& desktop_name) {
  // The desktop-entry lookups of this process and its children read it.
  SetDesktopNameVariable(desktop_name);
}

bool App::IsPackaged() {
  return IsPackagedApp();
}

// Arranges for a new process and returns whether that worked; it does not end this one.
bool App::Relaunch(gin::Arguments* args) {
  std::optional<base::FilePath> exec_path;
  std::optional<std::vector<std::string>> relaunch_args;
  gin_helper::Dictionary given;
  gin_helper::Dictionary options;
  // An argument that is not an object is treated like none, so the current command line is
  // repeated.
  if (args->GetNext(&given)) {
    // Read whole before anything is arranged: a read that throws relaunches
    // nothing.
    if (!gin_helper::CopyOptions(args->isolate(), given.GetHandle(), &options))
      return false;
    // A key counts only when it is there and converts.
    base::FilePath path;
    if (options.Get("execPath", &path))
      exec_path = path;
    std::vector<std::string> list;
    // Absent args and an empty array differ: absent leaves the optional unset, while an empty
    // array counts as given and starts the program with no arguments.
    if (options.Get("args", &list))
      relaunch_args = std::move(list);
  }
  return relauncher::RelaunchApp(RelaunchArguments(exec_path, relaunch_args));
}

bool App::SetBadgeCount(gin::Arguments* args) {
  // Only a 32-bit integer is a count; anything else, or nothing, is none.
  std::optional<int> count;
  v8::Local<v8::Value> value = args->PeekNext();
  if (!value.IsEmpty() && value->IsInt32())
    count = value.As<v8::Int32>()->Value();
  Browser* browser = Browser::Get();
  // An unset count is passed on as such, so Browser can tell "no count given" from an explicit 0.
  return browser && browser->SetBadgeCount(count);
}

int App::GetBadgeCount() {
  Browser* browser = Browser::Get();
  return browser ? browser->GetBadgeCount() : 0;
}

bool App::IsUnityRunning() {
  Browser* browser = Browser::Get();
  return browser && browser->IsUnityRunning();
}

base::FilePath App::GetAppPath() {
  return app_path_;
}

// Only stores the path for GetAppPath to return; it is not checked against the disk.
void App::SetAppPath(gin::Arguments* args) {
  base::FilePath path;
  if (!args->GetNext(&path)) {
    args->ThrowError();
    return;
  }
  app_path_ = path;
}

base::FilePath App::GetPath(gin::Arguments* args, const std::string& name) {
  base::FilePath path;
  // An unknown name and a directory PathService cannot supply both end in the same error, which
  // quotes the requested name.
  std::optional<int> key = GetPathKey(name);
  bool found = false;
  if (key) {
    // Asking may create the directory (userData, logs, ...).
    ScopedAllowBlockingForKestrune allow_blocking;
    found = base::PathService::Get(*key, &path);
  }
  if (!found) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError("Failed to get '" + name + "' path");
    return base::FilePath();
  }
  return path;
}

// Overrides what GetPath returns for the name. The path must be absolute, because a relative one
// would depend on the working directory at the time of use.
void App::SetPath(gin::Arguments* args,
                  const std::string& name,
                  const base::FilePath& path) {
  gin_helper::ErrorThrower thrower(args->isolate());
  if (!path.IsAbsolute()) {
    thrower.ThrowError("Path must be absolute");
    return;
  }
  std::optional<int> key = GetPathKey(name);
  // With create false the directory is not made, so a script can name one that does not exist yet.
  if (!key || !base::PathService::OverrideAndCreateIfNeeded(
                  *key, path, /*is_absolute=*/true, /*create=*/false)) {
    thrower.ThrowError("Failed to set path");
  }
}

// Unlike SetPath this creates the directory. Without an argument the logs go below the user data
// directory as it stands now: with "/data/app" that is "/data/app/logs". Changing userData
// afterwards does not move them.
void App::SetAppLogsPath(gin::Arguments* args,
                         std::optional<base::FilePath> path) {
  ScopedAllowBlockingForKestrune allow_blocking;
  if (path) {
    if (!path->IsAbsolute()) {
      gin_helper::ErrorThrower(args->isolate())
          .ThrowError("Path must be absolute");
      return;
    }
    base::PathService::OverrideAndCreateIfNeeded(
        DIR_APP_LOGS, *path, /*is_absolute=*/true, /*create=*/true);
    return;
  }
  base::FilePath user_data;
  // If the user data directory is unknown, the current logs path is left alone.
  if (base::PathService::Get(chrome::DIR_USER_DATA, &user_data)) {
    base::PathService::OverrideAndCreateIfNeeded(
        DIR_APP_LOGS, user_data.Append(kLogsDirName), /*is_absolute=*/true,
        /*create=*/true);
  }
}

std::string App::GetLocale() {
  BrowserProcessImpl* browser_process = BrowserProcessImpl::Get();
  return browser_process ? browser_process->GetApplicationLocale()
                         : std::string();
}

std::vector<std::string> App::GetPreferredSystemLanguages() {
  return GetPreferredLanguages();
}

// Throws before the app is ready; the empty string returned with the exception is only a
// placeholder for the return type.
std::string App::GetSystemLocale(gin::Arguments* args) {
  if (!IsReady()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError(
            "app.getSystemLocale() can only be called after app is ready");
    return std::string();
  }
  BrowserProcessImpl* browser_process = BrowserProcessImpl::Get();
  return browser_process ? browser_process->GetSystemLocale() : std::string();
}

std::string App::GetLocaleCountryCode() {
  // A null second argument makes setlocale report the current setting without changing it.
  const char* locale = setlocale(LC_TIME, nullptr);
  if (!locale)
    locale = setlocale(LC_NUMERIC, nullptr);
  return locale ? CountryCodeFromLocaleName(locale) : std::string();
}

v8::Local<v8::Promise> App::GetFileIcon(gin::Arguments* args,
                                        const base::FilePath& path) {
  // Options that are not an object, an unknown size or none: normal.
  // Options whose reading throws load nothing, and make no promise.
  IconLoader::IconSize icon_size = IconLoader::NORMAL;
  gin_helper::Dictionary given;
  if (args->GetNext(&given)) {
    gin_helper::Dictionary options;
    // A failed copy returns an empty handle, leaving the pending exception as the outcome of the
    // call. This happens before the promise is created, so none is left behind unsettled.
    if (!gin_helper::CopyOptions(args->isolate(), given.GetHandle(), &options))
      return v8::Local<v8::Promise>();
    std::string size;
    // When the key is missing or is not a string, size stays empty, both comparisons fail and the
    // normal size is kept.
    if (options.Get("size", &size) && size == "small")
      icon_size = IconLoader::SMALL;
    else if (size == "large")
      icon_size = IconLoader::LARGE;
  }
  gin_helper::Promise<gfx::Image> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // The lookup and the load use the same normalized path, size and scale, so an icon loaded once
  // can be found by a later call.
  const base::FilePath normalized = path.NormalizePathSeparators();

  KestruneBrowserMainParts* main_parts = KestruneBrowserMainParts::Get();
  if (!main_parts) {
    promise.RejectWithErrorMessage("Failed to get file icon.");
    return handle;
  }
  IconManager* icon_manager = main_parts->GetIconManager();
  constexpr float kScale = 1.0f;
  // A cached icon resolves the promise immediately; otherwise the load finishes later and settles
  // it from the callback.
  if (const gfx::Image* icon =
          icon_manager->LookupIconFromFilepath(normalized, icon_size, kScale)) {
    promise.Resolve(*icon);
    return handle;
  }
  icon_manager->LoadIcon(
      normalized, icon_size, kScale,
      base::BindOnce(
          [](base::WeakPtr<App> app, gin_helper::Promise<gfx::Image> promise,
             gfx::Image icon) {
            if (!app)
              return;
            if (icon.IsEmpty())
              promise.RejectWithErrorMessage("Failed to get file icon.");
            else
              promise.Resolve(icon);
          },
          weak_factory_.GetWeakPtr(), std::move(promise)));
  return handle;
}

void App::AddRecentDocument(const base::FilePath& path) {
  if (Browser* browser = Browser::Get())
    browser->AddRecentDocument(path);
}

void App::ClearRecentDocuments() {
  if (Browser* browser = Browser::Get())
    browser->ClearRecentDocuments();
}

// Without a Browser the answer is false, which scripts cannot tell from "another application
// handles it". SetAsDefaultProtocolClient reports failure the same way.
bool App::IsDefaultProtocolClient(const std::string& protocol,
                                  gin::Arguments* args) {
  Browser* browser = Browser::Get();
  return browser && browser->IsDefaultProtocolClient(protocol);
}

bool App::SetAsDefaultProtocolClient(const std::string& protocol,
                                     gin::Arguments* args) {
  Browser* browser = Browser::Get();
  return browser && browser->SetAsDefaultProtocolClient(protocol);
}

bool App::RemoveAsDefaultProtocolClient(gin::Arguments* args) {
  // The desktop tools have no way to give a scheme back.
  return false;
}

std::u16string App::GetApplicationNameForProtocol(const std::string& url) {
  Browser* browser = Browser::Get();
  return browser ? browser->GetApplicationNameForProtocol(url)
                 : std::u16string();
}

v8::Local<v8::Value> App::GetLoginItemSettings(gin::Arguments* args) {
  Browser::LoginItemSettings options;
  gin_helper::Dictionary dict;
  if (args->GetNext(&dict)) {
    // Read as on other desktops; nothing here depends on them.
    dict.Get("openAtLogin", &options.open_at_login);
    dict.Get("openAsHidden", &options.open_as_hidden);
    dict.Get("path", &options.path);
    dict.Get("args", &options.args);
  }
  // Default-constructed first, so that without a Browser the script still gets an object with all
  // five keys.
  Browser::LoginItemSettings settings;
  if (Browser* browser = Browser::Get())
    settings = browser->GetLoginItemSettings(options);
  gin_helper::Dictionary result =
      gin_helper::Dictionary::CreateEmpty(args->isolate());
  result.Set("openAtLogin", settings.open_at_login);
  result.Set("openAsHidden", settings.open_as_hidden);
  result.Set("restoreState", settings.restore_state);
  result.Set("wasOpenedAtLogin", settings.opened_at_login);
  result.Set("wasOpenedAsHidden", settings.opened_as_hidden);
  return result.GetHandle();
}

void App::SetLoginItemSettings(gin::Arguments* args) {}

bool App::IsEmojiPanelSupported() {
  return false;
}

void App::SetAboutPanelOptions(base::Value::Dict options) {
  if (Browser* browser = Browser::Get())
    browser->SetAboutPanelOptions(std::move(options));
}

void App::ShowAboutPanel() {
  if (Browser* browser = Browser::Get())
    browser->ShowAboutPanel();
}

// Before the browser client exists, the user agent is computed from the application itself, so the
// property can be read at any time.
std::string App::GetUserAgentFallback() {
  KestruneBrowserClient* client = KestruneBrowserClient::Get();
  return client ? client->GetUserAgent() : GetApplicationUserAgent();
}

void App::SetUserAgentFallback(const std::string& user_agent) {
  if (KestruneBrowserClient* client = KestruneBrowserClient::Get())
    client->SetUserAgentFallback(user_agent);
}

}  // namespace kestrune::api

namespace {

// Runs when the module is loaded and puts the single App on its exports as "app". If the emitter
// prototype check fails, the exports stay without it.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // App objects are event emitters: without the emitter prototype there is
  // nothing to build them on.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate, "app"))
    return;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("app", kestrune::api::App::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_app, Initialize)

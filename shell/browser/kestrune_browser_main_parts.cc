#include "shell/browser/kestrune_browser_main_parts.h"

#include <utility>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "base/values.h"
#include "chrome/browser/icon_manager.h"
#include "content/public/browser/browser_main_runner.h"
#include "content/public/browser/browser_stage_services.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/service_process_host.h"
#include "content/public/common/content_switches.h"
#include "shell/browser/api/kestrune_api_utility_process.h"
#include "content/public/browser/devtools_agent_host.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/browser/browser.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/devtools_manager_delegate.h"
#include "shell/browser/feature_list.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_browser_main_parts_linux.h"
#include "shell/browser/net/net_module_backend_impl.h"
#include "shell/browser/kestrune_browser_main_parts_posix.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/native_modal_loop.h"
#include "shell/browser/ui/views/kestrune_views_delegate.h"
#include "shell/browser/ui/x/x_window_utils.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/application_readiness.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/logging.h"
#include "shell/common/resource_bundle_loader.h"
#include "ui/native_theme/native_theme.h"
#include "ui/views/linux_ui/gtk_libraries.h"

namespace kestrune {

namespace {

constexpr char kLcAll[] = "LC_ALL";
constexpr char kColorMixerName[] = "KestruneColorMixers";

KestruneBrowserMainParts* g_browser_main_parts = nullptr;

// At shutdown, how long a Node child gets to end by itself once its
// connection is gone, and then to end on SIGTERM before SIGKILL.
constexpr base::TimeDelta kChildOwnExitGrace = base::Seconds(1);
constexpr base::TimeDelta kChildSigtermGrace = base::Seconds(2);

SelectedLinuxBackend ToLinuxBackend(os_crypt::SelectedLinuxBackend backend) {
  // The two enumerations share their numbering.
  static_assert(static_cast<int>(SelectedLinuxBackend::kKwallet6) ==
                static_cast<int>(os_crypt::SelectedLinuxBackend::KWALLET6));
  static_assert(static_cast<int>(SelectedLinuxBackend::kBasicText) ==
                static_cast<int>(os_crypt::SelectedLinuxBackend::BASIC_TEXT));
  return static_cast<SelectedLinuxBackend>(static_cast<int>(backend));
}

void QuitBrowser() {
  if (Browser* browser = Browser::Get())
    browser->Quit();
}

}  // namespace

std::string SystemLocaleNameFromPosix(std::string_view posix_locale) {
  // "ll_CC.codeset@modifier": only language and territory matter.
  std::string_view name =
      posix_locale.substr(0, posix_locale.find_first_of(".@"));
  if (name == "C" || name == "POSIX")
    return "en-US";
  const size_t underscore = name.find('_');
  std::string_view language = name.substr(0, underscore);
  std::string_view country = underscore == std::string_view::npos
                                 ? std::string_view()
                                 : name.substr(underscore + 1);
  std::string result = language.empty() ? "und" : std::string(language);
  if (!country.empty())
    result.append("-").append(country);
  return result;
}

std::string SystemLocaleName(base::Environment* env) {
  for (const char* variable : {kLcAll, "LC_MESSAGES", "LANG"}) {
    std::string value;
    if (env->GetVar(variable, &value) && !value.empty())
      return SystemLocaleNameFromPosix(value);
  }
  return SystemLocaleNameFromPosix("C");
}

ScopedLcAllOverride::ScopedLcAllOverride(base::Environment* env,
                                         const std::string& lang)
    : env_(env) {
  if (lang.empty())
    return;
  active_ = true;
  std::string value;
  if (env_->GetVar(kLcAll, &value))
    previous_ = std::move(value);
  env_->SetVar(kLcAll, lang);
}

ScopedLcAllOverride::~ScopedLcAllOverride() {
  if (!active_)
    return;
  if (previous_)
    env_->SetVar(kLcAll, *previous_);
  else
    env_->UnSetVar(kLcAll);
}

KestruneBrowserMainParts::KestruneBrowserMainParts()
    : browser_process_(std::make_unique<BrowserProcessImpl>()),
      node_host_(std::make_unique<NodeEnvironmentHost>(
          NodeBindings::ProcessKind::kBrowser)),
      browser_(std::make_unique<Browser>()) {
  DCHECK(!g_browser_main_parts) << "one browser main parts per process";
  g_browser_main_parts = this;
  SetApplicationReadyCheck(base::BindRepeating(
      [] { return Browser::Get() && Browser::Get()->is_ready(); }));
  api::RegisterWrapperLookups();
}

KestruneBrowserMainParts::~KestruneBrowserMainParts() {
  // Start-up may have ended before the teardown stages ran.
  node_host_->DestroyEnvironment();
  browser_.reset();
  node_host_.reset();
  browser_process_.reset();
  SetApplicationReadyCheck(base::RepeatingCallback<bool()>());
  views_delegate_.reset();
  if (g_browser_main_parts == this)
    g_browser_main_parts = nullptr;
}

// static
KestruneBrowserMainParts* KestruneBrowserMainParts::Get() {
  return g_browser_main_parts;
}

IconManager* KestruneBrowserMainParts::GetIconManager() {
  if (!icon_manager_)
    icon_manager_ = std::make_unique<IconManager>();
  return icon_manager_.get();
}

int KestruneBrowserMainParts::GetExitCode() const {
  return exit_code_.value_or(0);
}

bool KestruneBrowserMainParts::SetExitCode(int code) {
  if (!exit_code_)
    return false;
  exit_code_ = code;
  content::SetBrowserProcessResultCode(code);
  return true;
}

int KestruneBrowserMainParts::PreEarlyInitialization() {
  InstallNoopSigchldHandler();
  DetectOzonePlatform();
  content::OzonePlatformPreEarlyInitialization();
  content::AppendColorProviderInitializer(kColorMixerName);
  return GetExitCode();
}

void KestruneBrowserMainParts::PostEarlyInitialization() {
  // Before any script: the net module's loads go to the sessions.
  BrowserNetModuleBackend::Install();
  NodeBindings* node_bindings = node_host_->node_bindings();
  node_bindings->set_browser_shutting_down_callback(base::BindRepeating(
      [] { return Browser::Get() && Browser::Get()->is_shutting_down(); }));
  // Runs node_init and the browser_init bundle, which loads the application;
  // an ES-module main script finishes loading while libuv runs.
  if (node_host_->Start(NodeEnvironmentHost::StartOptions()))
    node_bindings->RunUntilAppCodeLoaded();

  // The application's code may have appended switches that change these.
  InitializeFeatureList();
  InitializeFieldTrials();
  logging::InitKestruneLogging(*base::CommandLine::ForCurrentProcess(),
                               /*is_preinit=*/false);

  browser_process_->PostEarlyInitialization();
}

void KestruneBrowserMainParts::ToolkitInitialized() {
  content::ObserveCursorThemeChanges();
  ui::NativeTheme::OnToolkitInitialized();
  views_delegate_ = std::make_unique<KestruneViewsDelegate>();

  // The native file chooser is used only when GTK has all of it; the
  // gdk-pixbuf calls of dialogs and menus must be there.
  gtk_symbols::LoadGtkFileChooserNativeSymbols(ui::GetGtkLibraryHandle());
  if (!gtk_symbols::IsGtkFileChooserNativeLoaded())
    gtk_symbols::UnloadGtkFileChooserNativeSymbols();
  gtk_symbols::LoadGdkPixbufSymbols(ui::GetGdkPixbufLibraryHandle());
  CHECK(gtk_symbols::IsGdkPixbufLoaded())
      << "gdk-pixbuf lacks the functions images are shown with";

  // Window menus may go to a global menu bar on X11; the session bus is
  // asked now, without waiting, so that the answer is in before the first
  // menu is set.
  if (ui::IsX11())
    StartGlobalMenuRegistrarCheck();
}

void KestruneBrowserMainParts::PreCreateMainMessageLoop() {}

void KestruneBrowserMainParts::PostCreateMainMessageLoop() {
  // Losing the display ends the browser.
  content::OzonePlatformPostCreateMainMessageLoop(
      base::BindOnce(&QuitBrowser), content::GetUIThreadTaskRunner({}));

  if (!content::IsBluetoothDBusManagerInitialized())
    content::InitializeBluetoothDBusManager();

  // The key store of cookies and safeStorage, named after the application.
  base::FilePath session_data;
  base::PathService::Get(DIR_SESSION_DATA, &session_data);
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  browser_process_->SetLinuxStorageBackend(ToLinuxBackend(ConfigureOSCrypt(
      *base::CommandLine::ForCurrentProcess(), env.get(), browser_->GetName(),
      session_data)));

  // A signal that comes while a synchronous dialog runs its own loop ends
  // that loop first: the quit waits among the tasks the loop does not run.
  InstallShutdownSignalHandlers(base::BindRepeating([] {
                                  NativeModalLoop::ShutdownHandled();
                                  QuitBrowser();
                                }),
                                content::GetUIThreadTaskRunner({}),
                                base::BindRepeating(
                                    &NativeModalLoop::InterruptForShutdown));
}

int KestruneBrowserMainParts::PreCreateThreads() {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  browser_process_->SetSystemLocale(SystemLocaleName(env.get()));

  const std::string lang =
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          switches::kLang);
  std::string loaded_locale;
  {
    ScopedLcAllOverride lc_all(env.get(), lang);
    loaded_locale = LoadResourceBundle(lang);
  }
  const std::string app_locale =
      loaded_locale.empty() ? std::string("en-US") : loaded_locale;
  browser_process_->SetApplicationLocale(app_locale);

  browser_process_->PreCreateThreads();
  browser_->PreCreateThreads();
  return content::RESULT_CODE_NORMAL_EXIT;
}

void KestruneBrowserMainParts::PostCreateThreads() {
  content::GetIOThreadTaskRunner({})->PostTask(
      FROM_HERE,
      base::BindOnce(&content::CreateTracingSamplerProfilerForCurrentThread));
}

int KestruneBrowserMainParts::PreMainMessageLoopRun() {
  // From here on the main script's libuv work runs from the UI loop; an
  // application whose timers, I/O and promises would never run ends the
  // start instead of hanging.
  if (!node_host_->StartLoop())
    return 1;

  StartRemoteDebugging();

  browser_->WillFinishLaunching();
  browser_->DidFinishLaunching(base::Value::Dict());
  browser_->PreMainMessageLoopRun();

  browser_process_->PreMainMessageLoopRun();
  return GetExitCode();
}

void KestruneBrowserMainParts::StartRemoteDebugging() {
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  if (command_line->HasSwitch("remote-debugging-pipe")) {
    // The client that started us went away: so do we.
    content::DevToolsAgentHost::StartRemoteDebuggingPipeHandler(
        base::BindOnce([] {
          content::GetUIThreadTaskRunner({})->PostTask(
              FROM_HERE, base::BindOnce([] {
                if (Browser* browser = Browser::Get())
                  browser->Quit();
              }));
        }));
  } else if (command_line->HasSwitch("remote-debugging-port")) {
    DevToolsManagerDelegate::StartHttpHandler();
  }
}

bool KestruneBrowserMainParts::ShouldInterceptMainMessageLoopRun() {
  return true;
}

void KestruneBrowserMainParts::WillRunMainMessageLoop(
    std::unique_ptr<base::RunLoop>& run_loop) {
  exit_code_ = 0;
  browser_->SetExitCodeSetter(base::BindRepeating(
      &KestruneBrowserMainParts::SetExitCode, base::Unretained(this)));
  // Runs at once when the application quit before the loop started.
  browser_->SetMainMessageLoopQuitClosure(run_loop->QuitWhenIdleClosure());
}

void KestruneBrowserMainParts::PostMainMessageLoopRun() {
  // Node children end (exit code 0) while their "exit" can still reach the
  // script. Losing the connection ends a child that is not stuck in script;
  // the processes themselves are seen to end once the IO thread has gone.
  for (const content::ServiceProcessInfo& info :
       content::ServiceProcessHost::GetRunningProcessInfo()) {
    if (info.service_name != node::mojom::NodeService::Name_ || !info.handle)
      continue;
    if (api::UtilityProcessWrapper* wrapper =
            api::UtilityProcessWrapper::FromProcessId(info.handle->pid())) {
      wrapper->HandleTermination(0);
    }
    ending_children_.push_back(info.handle);
  }
  // Objects whose child was not reported launched yet end too: every fork
  // gets its one "exit".
  api::UtilityProcessWrapper::EndAllAtShutdown();
  node_host_->DestroyEnvironment();
  browser_process_->PostMainMessageLoopRun();
  // The contexts live on with the pages; what they keep is written now.
  KestruneBrowserContext::CommitAllPendingWrites();
  content::OzonePlatformPostMainMessageLoopRun();
}

void KestruneBrowserMainParts::PostDestroyThreads() {
  // Nothing reaps or signals the children any more, so their pidfds are
  // ours alone here.
  EndChildProcesses(std::move(ending_children_), kChildOwnExitGrace,
                    kChildSigtermGrace);
  content::ShutdownBluetoothAdapterIfPresent();
  content::ShutdownBluetoothDBusManager();
}

}  // namespace kestrune

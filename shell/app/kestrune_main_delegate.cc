#include "shell/app/kestrune_main_delegate.h"

#include <unistd.h>

#include <memory>
#include <utility>

#include "base/command_line.h"
#include "base/debug/stack_trace.h"
#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "chrome/common/chrome_paths.h"
#include "components/crash/core/common/crash_key.h"
#include "content/public/common/content_switches.h"
#include "crash/crashpad.h"
#include "shell/app/command_line_args.h"
#include "shell/app/kestrune_content_client.h"
#include "shell/browser/feature_list.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/relauncher.h"
#include "shell/common/crash_keys.h"
#include "shell/common/desktop_name_variable.h"
#include "shell/common/fuses.h"
#include "shell/common/kestrune_crash_reporter_client.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_switches.h"
#include "shell/common/logging.h"
#include "shell/common/process_util.h"
#include "shell/common/resource_bundle_loader.h"
#include "shell/common/thread_restrictions.h"
#include "shell/common/wasm_trap_handler.h"
#include "shell/gpu/kestrune_gpu_client.h"
#include "shell/renderer/kestrune_renderer_client.h"
#include "shell/renderer/kestrune_sandboxed_renderer_client.h"
#include "shell/utility/kestrune_content_utility_client.h"
#include "ui/base/resource/resource_bundle.h"

namespace kestrune {

namespace {

constexpr char kDisableSandboxVar[] = "KESTRUNE_DISABLE_SANDBOX";
constexpr char kEnableStackDumpingVar[] = "KESTRUNE_ENABLE_STACK_DUMPING";

constexpr char kBrowserV8SnapshotName[] = "browser_v8_context_snapshot.bin";

// Where the refusal to run as root points the user.
constexpr char kRunningAsRootDoc[] = "docs/running-as-root.md";

// Process kinds that read resources before anything else could load them
// (the GPU process needs none; the browser loads them in its main parts).
bool ShouldLoadResources(const std::string& process_type) {
  return process_type == switches::kZygoteProcess ||
         process_type == switches::kPpapiPluginProcess ||
         process_type == switches::kRendererProcess ||
         process_type == switches::kUtilityProcess;
}

// An explicit user-data directory replaces the default one for every path
// built on it. A directory that cannot be created or resolved is left to
// the default.
void OverrideUserDataDir(const base::CommandLine& command_line) {
  base::FilePath user_data_dir =
      command_line.GetSwitchValuePath(switches::kUserDataDir);
  if (user_data_dir.empty())
    return;
  ScopedAllowBlockingForKestrune allow_blocking;
  if (!base::DirectoryExists(user_data_dir) &&
      !base::CreateDirectory(user_data_dir)) {
    return;
  }
  base::FilePath absolute = base::MakeAbsoluteFilePath(user_data_dir);
  if (absolute.empty())
    return;
  base::PathService::Override(chrome::DIR_USER_DATA, absolute);
}

// Children report crashes only when the browser started crash reporting and
// said so on their command line.
void StartCrashReporterInChild(const base::CommandLine& command_line,
                               const std::string& process_type) {
  KestruneCrashReporterClient::Create();
  if (command_line.HasSwitch(crash_reporter::kCrashpadHandlerPidSwitch)) {
    crash_reporter::InitializeCrashpad(false, process_type);
    InstallWasmTrapFirstChanceHandler();
  }
}

}  // namespace

KestruneMainDelegate::KestruneMainDelegate() = default;
KestruneMainDelegate::~KestruneMainDelegate() = default;

std::optional<int> KestruneMainDelegate::BasicStartupComplete() {
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  std::unique_ptr<base::Environment> env = base::Environment::Create();

  // Only presence counts for both, an empty value included.
  if (env->HasVar(kEnableStackDumpingVar))
    base::debug::EnableInProcessStackDumping();
  if (env->HasVar(kDisableSandboxVar))
    command_line->AppendSwitch(switches::kNoSandbox);

  if (command_line->GetSwitchValueASCII(switches::kProcessType).empty())
    ReserveDesktopNameVariable();

  // Ours after the browser layer's, so that ours answers the keys both know.
  chrome::RegisterPathProvider();
  RegisterPathProvider();

  // The sandbox cannot work for root; refuse rather than run unprotected
  // without the user having said so. A child's sandbox is its browser's: a
  // browser that runs without one (as root it must) passes "no-sandbox" to
  // its children, so a child that has it was not promised one, and its own
  // "enable-sandbox" (a page that must not have Node) is no claim to one.
  const bool child_of_unsandboxed_browser =
      !command_line->GetSwitchValueASCII(switches::kProcessType).empty() &&
      command_line->HasSwitch(switches::kNoSandbox);
  if (getuid() == 0 && IsSandboxEnabled(*command_line) &&
      !child_of_unsandboxed_browser) {
    LOG(FATAL) << "Running as root without --" << switches::kNoSandbox
               << " is not supported. See " << kRunningAsRootDoc;
  }
  return std::nullopt;
}

void KestruneMainDelegate::PreSandboxStartup() {
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  const std::string process_type =
      command_line->GetSwitchValueASCII(switches::kProcessType);
  const bool is_browser = process_type.empty();

  OverrideUserDataDir(*command_line);

  // The browser and the zygote initialise again once more is known (the
  // browser its user-data directory); everyone else only now.
  logging::InitKestruneLogging(
      *command_line, is_browser || process_type == switches::kZygoteProcess);

  crash_reporter::InitializeCrashKeys();

  if (ShouldLoadResources(process_type))
    LoadResourceBundle(command_line->GetSwitchValueASCII(switches::kLang));

  if (!is_browser && process_type != switches::kZygoteProcess)
    StartCrashReporterInChild(*command_line, process_type);

  crash_keys::SetCrashKeysFromCommandLine(*command_line);
  crash_keys::SetPlatformCrashKey();

  if (is_browser)
    command_line->AppendSwitch(switches::kAllowFileAccessFromFiles);
}

std::variant<int, content::MainFunctionParams> KestruneMainDelegate::RunProcess(
    const std::string& process_type,
    content::MainFunctionParams main_function_params) {
  if (process_type == switches::kRelauncherProcess)
    return relauncher::RelauncherMain(main_function_params);
  return main_function_params;
}

void KestruneMainDelegate::ZygoteForked() {
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  StartCrashReporterInChild(
      command_line, command_line.GetSwitchValueASCII(switches::kProcessType));
  // The platform key was set in the zygote already.
  crash_keys::SetCrashKeysFromCommandLine(command_line);
}

bool KestruneMainDelegate::ShouldLockSchemeRegistry() {
  // The application registers its privileged schemes after start-up.
  return false;
}

std::optional<int> KestruneMainDelegate::PreBrowserMain() {
  InitializeFeatureList();
  return std::nullopt;
}

bool KestruneMainDelegate::ShouldCreateFeatureList(InvokedIn invoked_in) {
  // The browser builds its own list in PreBrowserMain.
  return invoked_in == InvokedIn::kChildProcess;
}

bool KestruneMainDelegate::ShouldInitializeMojo(InvokedIn invoked_in) {
  return invoked_in == InvokedIn::kChildProcess;
}

std::string KestruneMainDelegate::GetBrowserV8SnapshotFilename() {
  if (GetProcessType().empty() &&
      fuses::IsLoadBrowserProcessSpecificV8SnapshotEnabled()) {
    return kBrowserV8SnapshotName;
  }
  return std::string();
}

content::ContentClient* KestruneMainDelegate::CreateContentClient() {
  content_client_ = std::make_unique<KestruneContentClient>();
  return content_client_.get();
}

content::ContentBrowserClient*
KestruneMainDelegate::CreateContentBrowserClient() {
  browser_client_ = std::make_unique<KestruneBrowserClient>();
  return browser_client_.get();
}

content::ContentGpuClient* KestruneMainDelegate::CreateContentGpuClient() {
  gpu_client_ = std::make_unique<KestruneGpuClient>();
  return gpu_client_.get();
}

content::ContentRendererClient*
KestruneMainDelegate::CreateContentRendererClient() {
  if (IsSandboxEnabled(*base::CommandLine::ForCurrentProcess()))
    renderer_client_ = std::make_unique<SandboxedRendererClient>();
  else
    renderer_client_ = std::make_unique<NodeRendererClient>();
  return renderer_client_.get();
}

content::ContentUtilityClient*
KestruneMainDelegate::CreateContentUtilityClient() {
  utility_client_ = std::make_unique<KestruneContentUtilityClient>();
  return utility_client_.get();
}

}  // namespace kestrune

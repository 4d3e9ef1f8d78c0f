#include "content/public/app/content_main.h"

#include <locale.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/feature_list.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/strings/string_number_conversions.h"
#include "content/browser/browser_main.h"
#include "content/common/shared_files.h"
#include "content/public/app/content_main_delegate.h"
#include "content/public/common/content_client.h"
#include "content/public/common/content_paths.h"
#include "content/public/common/content_switches.h"
#include "content/public/common/main_function_params.h"
#include "content/public/common/scheme_registry.h"
#include "content/renderer/renderer_main.h"
#include "content/utility/utility_main.h"

namespace content {

// Hands the per-kind clients to the content client.
class ContentClientInitializer {
 public:
  static void SetBrowser(ContentClient* client, ContentBrowserClient* browser) {
    client->browser_ = browser;
  }
  static void SetGpu(ContentClient* client, ContentGpuClient* gpu) {
    client->gpu_ = gpu;
  }
  static void SetRenderer(ContentClient* client,
                          ContentRendererClient* renderer) {
    client->renderer_ = renderer;
  }
  static void SetUtility(ContentClient* client, ContentUtilityClient* utility) {
    client->utility_ = utility;
  }
};

namespace {

using InvokedIn = ContentMainDelegate::InvokedIn;

// The kinds' mains. Each sets up its embedder client; the work of each kind
// (message loops, IPC with the browser) joins here as the kinds get it.

int BrowserKindMain(ContentMainDelegate* delegate,
                    ContentClient* client,
                    MainFunctionParams params) {
  ContentClientInitializer::SetBrowser(client,
                                       delegate->CreateContentBrowserClient());
  return BrowserMain(std::move(params));
}

int RendererMain(ContentMainDelegate* delegate,
                 ContentClient* client,
                 MainFunctionParams params) {
  ContentRendererClient* renderer = delegate->CreateContentRendererClient();
  ContentClientInitializer::SetRenderer(client, renderer);
  return RunRendererProcess(renderer, *params.command_line);
}

int UtilityMain(ContentMainDelegate* delegate,
                ContentClient* client,
                MainFunctionParams params) {
  ContentUtilityClient* utility = delegate->CreateContentUtilityClient();
  ContentClientInitializer::SetUtility(client, utility);
  return RunUtilityProcess(utility, *params.command_line);
}

int GpuMain(ContentMainDelegate* delegate,
            ContentClient* client,
            MainFunctionParams params) {
  ContentClientInitializer::SetGpu(client, delegate->CreateContentGpuClient());
  // Started by the browser, it lives as long as its channel: the browser
  // never writes to it, so the read ends when the browser closes it or
  // goes away. Started by hand, there is nothing to wait for.
  int channel = -1;
  if (!base::StringToInt(
          params.command_line->GetSwitchValueASCII(switches::kGpuChannel),
          &channel) ||
      channel < 0) {
    return 0;
  }
  char byte;
  while (HANDLE_EINTR(read(channel, &byte, 1)) > 0) {
  }
  return 0;
}

int ZygoteMain(ContentMainDelegate* delegate,
               ContentClient* client,
               MainFunctionParams params) {
  // The zygote forks nothing yet; it only lets the embedder prepare.
  std::vector<std::unique_ptr<ZygoteForkDelegate>> fork_delegates;
  delegate->ZygoteStarting(&fork_delegates);
  return 0;
}

int PpapiPluginMain(ContentMainDelegate* delegate,
                    ContentClient* client,
                    MainFunctionParams params) {
  return 0;
}

using KindMain = int (*)(ContentMainDelegate*,
                         ContentClient*,
                         MainFunctionParams);

struct Kind {
  const char* type;
  KindMain main;
};

constexpr Kind kKinds[] = {
    {"", BrowserKindMain},
    {switches::kRendererProcess, RendererMain},
    {switches::kUtilityProcess, UtilityMain},
    {switches::kGpuProcess, GpuMain},
    {switches::kZygoteProcess, ZygoteMain},
    {switches::kPpapiPluginProcess, PpapiPluginMain},
};

int RunKindMain(const std::string& process_type,
                ContentMainDelegate* delegate,
                ContentClient* client,
                MainFunctionParams params) {
  for (const Kind& kind : kKinds) {
    if (process_type == kind.type)
      return kind.main(delegate, client, std::move(params));
  }
  LOG(ERROR) << "Unknown process type \"" << process_type << "\"";
  return 1;
}

// Everything after the sandbox hooks; ProcessExiting follows whatever this
// returns.
int Run(const std::string& process_type,
        ContentMainDelegate* delegate,
        ContentClient* client,
        const base::CommandLine& command_line) {
  const bool is_browser = process_type.empty();
  const InvokedIn invoked_in =
      is_browser ? InvokedIn::kBrowserProcess : InvokedIn::kChildProcess;

  if (is_browser) {
    if (std::optional<int> exit_code = delegate->PreBrowserMain())
      return *exit_code;
  }

  if (delegate->ShouldCreateFeatureList(invoked_in)) {
    base::FeatureList::InitializeInstance(
        command_line.GetSwitchValueASCII(switches::kEnableFeatures),
        command_line.GetSwitchValueASCII(switches::kDisableFeatures));
  }
  // There is no IPC core to start yet, so the answer changes nothing.
  delegate->ShouldInitializeMojo(invoked_in);
  if (std::optional<int> exit_code =
          delegate->PostEarlyInitialization(invoked_in)) {
    return *exit_code;
  }

  std::variant<int, MainFunctionParams> result =
      delegate->RunProcess(process_type, MainFunctionParams(&command_line));
  if (int* exit_code = std::get_if<int>(&result))
    return *exit_code;
  return RunKindMain(process_type, delegate, client,
                     std::get<MainFunctionParams>(std::move(result)));
}

}  // namespace

int ContentMain(ContentMainParams params) {
  ContentMainDelegate* delegate = params.delegate;
  if (!delegate) {
    LOG(ERROR) << "ContentMain needs a delegate";
    return 1;
  }

  std::unique_ptr<ContentClient> default_client;
  int exit_code = 0;
  {
    // Registrations made during the run are undone when it ends, while the
    // clients still exist. A caller (a test) may already hold a manager;
    // ours then nests inside it.
    base::ShadowingAtExitManager exit_manager;

    // The C library follows the user's locale (argument encodings, file
    // names, dates), except for numbers: their text form must not change
    // with the language.
    setlocale(LC_ALL, "");
    setlocale(LC_NUMERIC, "C");

    if (!base::CommandLine::InitializedForCurrentProcess())
      base::CommandLine::Init(params.argc, params.argv);
    const base::CommandLine& command_line =
        *base::CommandLine::ForCurrentProcess();
    // Before any hook, so that every one finds what the browser shared.
    RegisterSharedFiles(command_line);

    // The content client exists before any other hook runs; the platform's
    // empty one stands in when the embedder has none.
    ContentClient* client = delegate->CreateContentClient();
    if (!client) {
      default_client = std::make_unique<ContentClient>();
      client = default_client.get();
    }
    SetContentClient(client);
    RegisterPathProvider();

    if (std::optional<int> early_exit = delegate->BasicStartupComplete()) {
      exit_code = *early_exit;
    } else {
      // Read after BasicStartupComplete, which may rewrite the command line.
      const std::string process_type =
          command_line.GetSwitchValueASCII(switches::kProcessType);
      RegisterContentSchemes(client, delegate->ShouldLockSchemeRegistry());
      delegate->PreSandboxStartup();
      delegate->SandboxInitialized(process_type);
      exit_code = Run(process_type, delegate, client, command_line);
      delegate->ProcessExiting(process_type);
    }
  }

  SetContentClient(nullptr);
  return exit_code;
}

}  // namespace content

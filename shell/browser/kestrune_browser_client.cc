/*
 * Connects the content layer to the rest of the browser: the engine calls one client object, which
 * answers itself or passes the question to the page's preferences, the session's context or the
 * application object. Delegates are made on first use and then kept. A renderer launch relies on
 * order: RegisterPendingRenderer ties a process id to its page, AppendExtraCommandLineSwitches
 * reads that tie to build the command line, and RenderProcessHostDestroyed drops it. Where a
 * question comes with a callback, the callback is either run on the spot or moved to whoever will
 * answer.
 */
#include "shell/browser/printing/print_view_manager_kestrune.h"
#include "shell/browser/ui/inspectable_web_contents.h"
#include "shell/browser/ui/webui/devtools_ui.h"
#include "shell/browser/window_open/window_open.h"
#include "shell/browser/kestrune_browser_client.h"

#include "shell/browser/browser_process_impl.h"

#include "shell/browser/devtools_manager_delegate.h"
#include "shell/browser/kestrune_autofill_driver.h"
#include "shell/browser/kestrune_browser_context.h"
#include "extensions/common/extension.h"
#include "shell/browser/extensions/extension_url_loader_factory.h"
#include "shell/browser/pdf/pdf_viewer.h"
#include "shell/browser/extensions/extension_frame_host.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "shell/browser/net/client_certificates.h"
#include "shell/browser/net/external_protocol.h"
#include "shell/browser/kestrune_navigation_throttle.h"

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "chrome/common/chrome_paths.h"
#include "components/crash/core/common/crash_key.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/posix_file_descriptor_info.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/site_instance.h"
#include "content/public/browser/web_contents.h"
#include "content/public/common/content_paths.h"
#include "content/public/common/content_switches.h"
#include "crash/crashpad.h"
#include "services/network/public/cpp/network_switches.h"
#include "services/network/public/cpp/secure_origin_allowlist.h"
#include "chrome/browser/spellchecker/spell_check_host_impl.h"
#include "chrome/browser/spellchecker/spellcheck_service.h"
#include "shell/browser/api/kestrune_api_app.h"
#include "shell/browser/badging/badge_manager.h"
#include "shell/browser/clipboard_host_impl.h"
#include "shell/browser/api/kestrune_api_ipc_handler.h"
#include "shell/browser/media/media_capture_devices_dispatcher.h"
#include "shell/browser/network_hints_handler_impl.h"
#include "shell/browser/notifications/notification_presenter.h"
#include "shell/browser/notifications/platform_notification_service.h"
#include "shell/browser/bluetooth/kestrune_bluetooth_delegate.h"
#include "shell/browser/hid/kestrune_hid_delegate.h"
#include "shell/browser/usb/kestrune_usb_delegate.h"
#include "shell/browser/serial/kestrune_serial_delegate.h"
#include "shell/browser/web_contents_permission_helper.h"
#include "shell/browser/font_defaults.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_navigation_throttle.h"
#include "shell/browser/kestrune_browser_main_parts.h"
#include "shell/browser/login_handler.h"
#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"
#include "shell/browser/net/proxying_url_loader_factory.h"
#include "shell/browser/net/vyrk/vyrk_url_loader.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/application_info.h"
#include "shell/common/kestrune_crash_reporter_client.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_switches.h"
#include "url/url_util.h"
#include "shell/common/thread_restrictions.h"
#include "ui/gfx/animation/animation.h"
#include "ui/native_theme/native_theme.h"

namespace kestrune {

namespace {

// Not an owning pointer. The constructor sets it and the destructor clears it, so Get() returns
// null before the first client exists and after the current one is gone.
KestruneBrowserClient* g_browser_client = nullptr;

}  // namespace

// static
KestruneBrowserClient* KestruneBrowserClient::Get() {
  return g_browser_client;
}

KestruneBrowserClient::KestruneBrowserClient() {
  // The newest client takes the slot without asking, even while an older one is alive. That is why
  // the destructor compares the pointer before clearing it.
  g_browser_client = this;
}

KestruneBrowserClient::~KestruneBrowserClient() {
  // Hosts that outlive the client must not call it back.
  for (content::RenderProcessHost* host :
       content::RenderProcessHost::GetAllHosts()) {
    host->RemoveObserver(this);
  }
  // A replacement may already have taken the slot.
  if (g_browser_client == this)
    g_browser_client = nullptr;
}

// An empty override means that none is set, so SetUserAgentFallback with an empty string brings
// back the application's own user agent.
std::string KestruneBrowserClient::GetUserAgent() const {
  return user_agent_override_.empty() ? GetApplicationUserAgent()
                                      : user_agent_override_;
}

void KestruneBrowserClient::SetUserAgentFallback(
    const std::string& user_agent) {
  user_agent_override_ = user_agent;
}

NotificationPresenter* KestruneBrowserClient::GetNotificationPresenter() {
  // If Create() returns null, nothing is remembered and the next call tries again, so callers have
  // to be ready for a null presenter.
  if (!notification_presenter_)
    notification_presenter_ = NotificationPresenter::Create();
  return notification_presenter_.get();
}

// Answers through the callback in the order audio_muted, allowed. A missing frame, a frame without
// web contents and web contents without a permission helper all end in the same immediate refusal;
// otherwise the helper decides and may answer later.
void KestruneBrowserClient::WebNotificationAllowed(
    content::RenderFrameHost* frame,
    base::OnceCallback<void(bool audio_muted, bool allowed)> callback) {
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  WebContentsPermissionHelper* helper =
      contents ? WebContentsPermissionHelper::FromWebContents(contents) : nullptr;
  if (!helper) {
    std::move(callback).Run(false, false);
    return;
  }
  // Pages here play no audio of their own yet: never muted.
  const bool audio_muted = false;
  // The helper reports a single bool. Binding the callback and audio_muted in front leaves exactly
  // that one argument open, and the lambda then puts the two flags in the order the caller
  // expects.
  helper->RequestWebNotificationPermission(
      frame, base::BindOnce(
                 [](base::OnceCallback<void(bool, bool)> callback,
                    bool audio_muted, bool allowed) {
                   std::move(callback).Run(audio_muted, allowed);
                 },
                 std::move(callback), audio_muted));
}

// Made on the first request and owned by the client, so later calls return the same pointer and
// callers must not delete it. The HID, Bluetooth and serial getters below follow the same pattern.
content::UsbDelegate* KestruneBrowserClient::GetUsbDelegate() {
  if (!usb_delegate_) usb_delegate_ = std::make_unique<KestruneUsbDelegate>();
  return usb_delegate_.get();
}

content::HidDelegate* KestruneBrowserClient::GetHidDelegate() {
  if (!hid_delegate_)
    hid_delegate_ = std::make_unique<KestruneHidDelegate>();
  return hid_delegate_.get();
}

content::BluetoothDelegate* KestruneBrowserClient::GetBluetoothDelegate() {
  if (!bluetooth_delegate_)
    bluetooth_delegate_ = std::make_unique<KestruneBluetoothDelegate>();
  return bluetooth_delegate_.get();
}

content::SerialDelegate* KestruneBrowserClient::GetSerialDelegate() {
  if (!serial_delegate_)
    serial_delegate_ = std::make_unique<KestruneSerialDelegate>();
  return serial_delegate_.get();
}

// One service answers for all browser contexts: the context passed in does not select anything.
// The service is given a pointer to this client and is owned by it.
content::PlatformNotificationService*
KestruneBrowserClient::GetPlatformNotificationService(
    content::BrowserContext* browser_context) {
  if (!notification_service_)
    notification_service_ = std::make_unique<PlatformNotificationService>(this);
  return notification_service_.get();
}

std::unique_ptr<content::BrowserMainParts>
KestruneBrowserClient::CreateBrowserMainParts(bool is_integration_test) {
  return std::make_unique<KestruneBrowserMainParts>();
}

void KestruneBrowserClient::BindHostReceiverForRenderer(
    content::RenderProcessHost* host, mojo::GenericPendingReceiver receiver) {
  // As() takes the pipe only when the interface name matches and otherwise returns an invalid
  // receiver. A request for some other interface therefore falls through, and its pipe closes when
  // the receiver goes out of scope.
  if (auto spell_check = receiver.As<spellcheck::mojom::SpellCheckHost>();
      spell_check.is_valid()) {
    auto* context = static_cast<KestruneBrowserContext*>(host->GetBrowserContext());
    spellcheck::SpellcheckService::Get(context, context->prefs());
    spellcheck::SpellCheckHostImpl::Create(host->GetID(), std::move(spell_check));
  }
}

// Fills the frame's registry with one binder per interface. Nothing is bound here: a binder runs
// when the renderer asks for its interface, which can be much later than this call.
void KestruneBrowserClient::RegisterAssociatedInterfaceBindersForRenderFrameHost(
    content::RenderFrameHost& render_frame_host,
    blink::AssociatedInterfaceRegistry& associated_registry) {
  // The binder keeps the frame's global id and not a pointer, because the frame may be gone by the
  // time a request arrives. FromID then returns null, the receiver is destroyed unbound and the
  // renderer sees the pipe close. Most binders below repeat this check.
  associated_registry.AddInterface<mojom::KestruneAutofillDriver>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              KestruneAutofillDriverFactory::BindAutofillDriver(std::move(receiver),
                                                                frame_host);
            }
          },
          render_frame_host.GetGlobalId()));
  // Every frame reports its first paint and draggable areas.
  associated_registry.AddInterface<mojom::KestruneWebContentsUtility>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<mojom::KestruneWebContentsUtility>
                 receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              KestruneWebContentsUtilityHandlerImpl::Create(
                  frame_host, std::move(receiver));
            }
          },
          render_frame_host.GetGlobalId()));
  associated_registry.AddInterface<printing::mojom::PrintManagerHost>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<printing::mojom::PrintManagerHost>
                 receiver) {
            PrintViewManagerKestrune::BindPrintManagerHost(
                std::move(receiver), content::RenderFrameHost::FromID(frame_id));
          },
          render_frame_host.GetGlobalId()));
  associated_registry.AddInterface<blink::mojom::BadgeService>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::BadgeService>
                 receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              BadgeManager::BindFrameReceiver(frame_host, std::move(receiver));
            }
          },
          render_frame_host.GetGlobalId()));
  associated_registry.AddInterface<blink::mojom::ClipboardHost>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost>
                 receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              ClipboardHostImpl::Create(frame_host, std::move(receiver));
            }
          },
          render_frame_host.GetGlobalId()));
  associated_registry.AddInterface<network_hints::mojom::NetworkHintsHandler>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<
                 network_hints::mojom::NetworkHintsHandler> receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              NetworkHintsHandlerImpl::Create(frame_host, std::move(receiver));
            }
          },
          render_frame_host.GetGlobalId()));

  // Every frame: extension pages and pages with content scripts talk to
  // the extensions layer, which checks each call against the frame.
  associated_registry.AddInterface<mojom::ExtensionFrameHost>(
      base::BindRepeating(
          [](content::GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost>
                 receiver) {
            if (content::RenderFrameHost* frame_host =
                    content::RenderFrameHost::FromID(frame_id)) {
              ExtensionFrameHostImpl::Create(frame_host, std::move(receiver));
            }
          },
          render_frame_host.GetGlobalId()));

  // Frames that may not talk to the application get no receiver; what
  // they send on the interface is dropped with its pipe.
  if (!KestruneApiIPCHandlerImpl::ShouldBind(&render_frame_host))
    return;
  // This registration has to stay last. The return above leaves the function for frames that
  // ShouldBind refuses, so an interface added below this point would be missing from those frames
  // as well. ShouldBind is asked once, at registration, and not again for each request.
  const content::GlobalRenderFrameHostId frame_id =
      render_frame_host.GetGlobalId();
  associated_registry.AddInterface<mojom::KestruneApiIPC>(base::BindRepeating(
      [](content::GlobalRenderFrameHostId frame_id,
         mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver) {
        if (content::RenderFrameHost* frame_host =
                content::RenderFrameHost::FromID(frame_id)) {
          KestruneApiIPCHandlerImpl::Create(frame_host, std::move(receiver));
        }
      },
      frame_id));
}

namespace {

// The browser's own switches that utilities and renderers get as they are:
// the application's privileged schemes and its sandbox choice.
constexpr const char* kSwitchesCopiedToUtilitiesAndRenderers[] = {
    switches::kStandardSchemes,      switches::kEnableSandbox,
    switches::kSecureSchemes,        switches::kBypassCSPSchemes,
    switches::kCORSSchemes,          switches::kFetchSchemes,
    switches::kServiceWorkerSchemes, switches::kStreamingSchemes,
    switches::kCodeCacheSchemes,
};

// A child must run this very executable: a different program on the
// command line means the launch is being redirected, which is fatal.
void CheckChildProgram(const base::CommandLine& command_line) {
  // MakeAbsoluteFilePath below has to ask the file system to resolve the path, which is blocking
  // work that this thread may otherwise not be permitted to do.
  ScopedAllowBlockingForKestrune allow_blocking;
  static crash_reporter::CrashKeyString<256> child_exe_key(
      "ChildProcess-child_process_exe");
  static crash_reporter::CrashKeyString<256> program_key(
      "ChildProcess-program");
  // Resolves relative parts and symbolic links. For a program that does not exist the result is an
  // empty path, which cannot equal the expected one, so the check below fails in that case too.
  const base::FilePath program =
      base::MakeAbsoluteFilePath(command_line.GetProgram());
  // This path is compared as it stands, without being resolved, so it must already be absolute and
  // free of symbolic links to match. CheckedGet ends the process if the path is not known at all.
  const base::FilePath child_exe =
      base::PathService::CheckedGet(content::CHILD_PROCESS_EXE);
  // Both keys are set before the check so that a crash report from a failed check carries the two
  // paths.
  child_exe_key.Set(child_exe.value());
  program_key.Set(program.value());
  CHECK(program == child_exe)
      << "child process program " << program.value() << " is not "
      << child_exe.value();
  // Cleared once the check has passed; otherwise a later, unrelated crash would report these paths
  // as if they mattered to it.
  child_exe_key.Clear();
  program_key.Clear();
}

}  // namespace

// Adds switches in stages, and each early return ends the list for a kind of process. All kinds
// get the program check and the crash handler's pid; all but the zygote get the crash client id
// and the user data directory; utilities and renderers get the copied switches and secure origins;
// only renderers get the application path, session and page settings. A GPU process, for example,
// stops after the user data directory.
void KestruneBrowserClient::AppendExtraCommandLineSwitches(
    base::CommandLine* command_line,
    int child_process_id) {
  CheckChildProgram(*command_line);
  const std::string type =
      command_line->GetSwitchValueASCII(switches::kProcessType);
  const bool zygote = type == switches::kZygoteProcess;
  // The child joins the crash handling only with the handler's socket,
  // which GetAdditionalMappedFilesForChildProcess shares with it.
  int handler_socket = -1;
  pid_t handler_pid = -1;
  if (crash_reporter::GetHandlerSocket(&handler_socket, &handler_pid)) {
    // Only the pid travels on the command line. The socket's number in this process would mean
    // nothing to the child, so the descriptor itself is shared separately when the child is
    // launched.
    command_line->AppendSwitchASCII(crash_reporter::kCrashpadHandlerPidSwitch,
                                    std::to_string(handler_pid));
  }
  if (!zygote) {
    // Only once the application started crash reporting: the id lives in
    // the crash-dumps directory, which an application that never reports
    // crashes should not find in its user data.
    if (crash_reporter::IsCrashpadInitialized()) {
      // The value is the client id, a comma and a fixed word: the id abc gives
      // enable-crash-reporter=abc,no_channel.
      command_line->AppendSwitchASCII(
          "enable-crash-reporter",
          crash_reporter::GetClientId() + ",no_channel");
    }
    base::FilePath user_data_dir;
    if (base::PathService::Get(chrome::DIR_USER_DATA, &user_data_dir))
      command_line->AppendSwitchPath(switches::kUserDataDir, user_data_dir);
  }
  const bool renderer = type == switches::kRendererProcess;
  if (!renderer && type != switches::kUtilityProcess)
    return;
  // (Tests drive a browser without a command line of its own.)
  if (base::CommandLine::InitializedForCurrentProcess()) {
    const base::CommandLine& browser_command_line =
        *base::CommandLine::ForCurrentProcess();
    // Copies a switch only if the browser has it, and copies its value unchanged. A switch given
    // without a value still counts as present and reaches the child without one. To pass another
    // browser switch on to both kinds of process, add its name to the array.
    for (const char* name : kSwitchesCopiedToUtilitiesAndRenderers) {
      if (browser_command_line.HasSwitch(name)) {
        command_line->AppendSwitchNative(
            name, browser_command_line.GetSwitchValueNative(name));
      }
    }
  }
  // The origins to treat as secure: every utility, and a renderer once the
  // engine has its host.
  if (!renderer || content::RenderProcessHost::FromID(child_process_id)) {
    // The child receives the list as it stands at launch, joined with commas into a single value.
    // Origins added to the allowlist later do not reach a running child by this route.
    const std::vector<std::string>& secure_origins =
        network::SecureOriginAllowlist::GetInstance().GetCurrentAllowlist();
    if (!secure_origins.empty()) {
      command_line->AppendSwitchASCII(
          network::switches::kUnsafelyTreatInsecureOriginAsSecure,
          base::JoinString(secure_origins, ","));
    }
  }
  if (!renderer)
    return;
  // There may be no application object, and then the renderer simply starts without this switch.
  if (api::App* app = api::App::Get())
    command_line->AppendSwitchPath("app-path", app->GetAppPath());
  // Only the presence of the variable counts; its value is not looked at.
  if (base::Environment::Create()->HasVar("KESTRUNE_PROFILE_INIT_SCRIPTS"))
    command_line->AppendSwitch("profile-kestrune-init");
  // What navigator tells the page: the session's user agent and languages.
  KestruneBrowserContext* context = nullptr;
  // The page comes from the pending table if this process was registered there. With no page
  // found, context stays null and neither the user agent nor the languages are added.
  if (content::WebContents* contents = WebContentsOfProcess(child_process_id)) {
    // Only contexts of sessions (tests drive pages on others).
    for (auto& [key, known] : KestruneBrowserContext::browser_context_map()) {
      // Contexts are matched by address instead of casting the page's context, because the cast
      // would be invalid for a context of another type. A context that is not in the map leaves
      // the pointer null.
      if (known.get() == contents->GetBrowserContext())
        context = known.get();
    }
  }
  if (context) {
    command_line->AppendSwitchASCII("user-agent", context->GetUserAgent());
    // The session's own languages win and the application's locale only fills a gap. A session set
    // to fr,en under the locale de sends fr,en; with nothing set it sends de; with neither, the
    // switch is left out.
    std::string languages = context->GetAcceptLanguage();
    if (languages.empty() && BrowserProcessImpl::Get())
      languages = BrowserProcessImpl::Get()->GetApplicationLocale();
    if (!languages.empty())
      command_line->AppendSwitchASCII("accept-lang", languages);
  }
  // The page's own choices: sandbox, Node in workers, feature lists.
  if (WebContentsPreferences* prefs = WebContentsPreferences::From(
          WebContentsOfProcess(child_process_id))) {
    // The second argument tells whether the latest registration for this process came from a
    // subframe. A process that was never registered counts as not being one.
    prefs->AppendCommandLineSwitches(
        command_line, subframe_processes_.count(child_process_id) > 0);
  }
}

// Finds the page a renderer process belongs to. The pending table is asked first, so a page
// registered for a coming launch wins over what the preferences know about the same id. Callers
// must allow for null.
content::WebContents* KestruneBrowserClient::WebContentsOfProcess(
    int process_id) const {
  auto it = pending_processes_.find(process_id);
  if (it != pending_processes_.end())
    return it->second;
  return WebContentsPreferences::WebContentsFromProcessId(process_id);
}

// Has to run before the process is launched, since the command line is built from what is stored
// here. Nothing is stored when the frame has no web contents. SiteInstance::GetProcess creates a
// process host if there is none yet, so the id exists before the process does.
void KestruneBrowserClient::RegisterPendingRenderer(
    content::RenderFrameHost* frame,
    content::SiteInstance* site_instance) {
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(frame);
  content::RenderProcessHost* process = site_instance->GetProcess();
  if (!contents || !process)
    return;
  const int id = process->GetID();
  // The latest registration wins. If process 7 is registered for a subframe and then for a main
  // frame, the page is replaced and 7 leaves subframe_processes_, so both containers always
  // describe the same registration.
  pending_processes_[id] = contents;
  if (frame->GetParent())
    subframe_processes_.insert(id);
  else
    subframe_processes_.erase(id);
}

// Starts the observation behind the ready, exited and destroyed callbacks below. Removing an
// observer that is not in the list does nothing, while adding one twice is an error, so the
// removal comes first.
void KestruneBrowserClient::RenderProcessWillLaunch(
    content::RenderProcessHost* host) {
  // A host launched again after its process ended is watched once.
  host->RemoveObserver(this);
  host->AddObserver(this);
}

// True only when the frame's session already has an extension system holding at least one
// extension. GetIfExists keeps the question from creating a system in sessions that have none.
bool KestruneBrowserClient::MayNeedEmbedderSetup(content::RenderFrameHost* frame) {
  KestruneExtensionSystem* system =
      KestruneExtensionSystem::GetIfExists(frame->GetProcess()->GetBrowserContext());
  return system && !system->GetExtensions().empty();
}

void KestruneBrowserClient::RenderProcessHostDestroyed(
    content::RenderProcessHost* host) {
  // Both containers are cleared together while the host can still give its id. An entry left
  // behind would keep a bare page pointer that WebContentsOfProcess could hand out after the page
  // is gone.
  pending_processes_.erase(host->GetID());
  subframe_processes_.erase(host->GetID());
  host->RemoveObserver(this);
}

void KestruneBrowserClient::RenderProcessReady(
    content::RenderProcessHost* host) {
  if (api::App* app = api::App::Get())
    app->RenderProcessReady(host);
}

// Unlike destruction, an exit leaves the host in place, and it may be launched again. The pending
// entries and the observation are therefore kept, and only the application is told, by process id.
void KestruneBrowserClient::RenderProcessExited(
    content::RenderProcessHost* host,
    const content::ChildProcessTerminationInfo& info) {
  if (api::App* app = api::App::Get())
    app->RenderProcessDisconnected(host->GetID());
}

void KestruneBrowserClient::GetAdditionalMappedFilesForChildProcess(
    const base::CommandLine& command_line,
    int child_process_id,
    content::PosixFileDescriptorInfo* mappings) {
  int handler_socket = -1;
  pid_t handler_pid = -1;
  // The return value is not needed, because the socket keeps its starting value of -1 when there
  // is no handler, and the test below covers that.
  crash_reporter::GetHandlerSocket(&handler_socket, &handler_pid);
  // Share leaves the descriptor owned by the browser, so the same socket can be passed to one
  // child after another. Transferring it would close it here after the first launch.
  if (handler_socket >= 0)
    mappings->Share(crash_reporter::kCrashDumpSignal, handler_socket);
}

// The dispatcher is a shared instance that the client does not own.
content::MediaObserver* KestruneBrowserClient::GetMediaObserver() {
  return MediaCaptureDevicesDispatcher::GetInstance();
}

std::unique_ptr<content::DevToolsManagerDelegate>
KestruneBrowserClient::CreateDevToolsManagerDelegate() {
  return std::make_unique<DevToolsManagerDelegate>();
}

// Later writes win, so the order of the three stages matters: a default set after the page's
// preferences were applied would silently undo the page's choice.
void KestruneBrowserClient::OverrideWebkitPrefs(
    content::WebContents* web_contents,
    blink::web_pref::WebPreferences* prefs) {
  // What every page gets, then the platform's fonts, then the page's own
  // preferences over both.
  prefs->javascript_enabled = true;
  prefs->web_security_enabled = true;
  prefs->plugins_enabled = true;
  prefs->dom_paste_enabled = true;
  prefs->allow_scripts_to_close_windows = true;
  prefs->javascript_can_access_clipboard = true;
  prefs->local_storage_enabled = true;
  prefs->databases_enabled = true;
  prefs->allow_universal_access_from_file_urls = true;
  prefs->allow_file_access_from_file_urls = true;
  prefs->webgl1_enabled = true;
  prefs->webgl2_enabled = true;
  prefs->allow_running_insecure_content = false;
  // With the minimum and maximum both at 1, the default range for page scaling is a single value,
  // so a page cannot be pinch-zoomed unless a later stage widens it.
  prefs->default_minimum_page_scale_factor = 1.f;
  prefs->default_maximum_page_scale_factor = 1.f;
  // The dark mode and reduced motion settings are read at this moment. A change in the system's
  // setting shows up in a page only when its preferences are computed again.
  prefs->prefers_dark_color_scheme =
      ui::NativeTheme::GetInstanceForNativeUi()->ShouldUseDarkColors();
  prefs->prefers_reduced_motion = gfx::Animation::PrefersReducedMotion();
  SetFontDefaults(prefs);
  if (WebContentsPreferences* page = WebContentsPreferences::From(web_contents))
    page->OverrideWebkitPrefs(prefs);
}

bool KestruneBrowserClient::ShouldStartGpuProcess() {
  return true;
}

// Ignores case and surrounding whitespace but compares the whole string, so Application/PDF with a
// trailing space matches, while application/pdf; charset=x does not.
bool KestruneBrowserClient::HasMimeHandler(const std::string& mime_type) {
  return base::EqualsCaseInsensitiveASCII(
      base::TrimWhitespaceASCII(mime_type, base::TRIM_ALL), "application/pdf");
}

GURL KestruneBrowserClient::TakeMimeHandlerResponse(int frame_tree_node_id,
                                                    const GURL& url,
                                                    const std::string& mime_type,
                                                    std::string body) {
  // An empty URL tells the caller that the response was not taken. Using HasMimeHandler here keeps
  // this answer in step with the one given for the type alone.
  if (!HasMimeHandler(mime_type)) return GURL();
  return AddPdfStream(url, std::move(body));
}

// Fills the map from scheme to loader factory for one navigation. File URLs are served for any
// frame, DevTools files only for DevTools front ends, and the session's own schemes and extension
// files only when the page and its browser context can be found.
void KestruneBrowserClient::RegisterNonNetworkNavigationURLLoaderFactories(
    int frame_tree_node_id,
    NonNetworkURLLoaderFactoryMap* factories) {
  (*factories)["file"] = CreateVyrkFileURLLoaderFactory();
  content::WebContents* web_contents =
      content::WebContents::FromFrameTreeNodeId(frame_tree_node_id);
  // The front end's files load only into DevTools front ends.
  if (InspectableWebContents::FromDevToolsWebContents(web_contents))
    (*factories)["devtools"] = CreateDevToolsURLLoaderFactory();
  if (web_contents && web_contents->GetBrowserContext()) {
    // The flag is true for navigations and false for subresources. The extension factory is
    // assigned after this call, so it replaces whatever the registry may have stored under the
    // extension scheme.
    static_cast<KestruneBrowserContext*>(web_contents->GetBrowserContext())
        ->GetSchemeHandlerRegistry()
        ->RegisterURLLoaderFactories(factories, true);
    // Every session has the PDF viewer; in-memory ones no other extension.
    // A frame inside a web page gets only what extensions make web
    // accessible to that page.
    GURL parent_url;
    // Walks the page's frames to find the one being navigated and takes its parent's committed
    // URL. For a main frame no parent is found and parent_url stays empty, which means that no
    // embedding page restricts the request.
    web_contents->ForEachRenderFrameHost([&](content::RenderFrameHost* frame) {
      if (frame->GetFrameTreeNodeId() == frame_tree_node_id && frame->GetParent())
        parent_url = frame->GetParent()->GetLastCommittedURL();
    });
    (*factories)[extensions::kExtensionScheme] = CreateExtensionURLLoaderFactory(
        web_contents->GetBrowserContext(), parent_url, true);
  }
}

void KestruneBrowserClient::RegisterNonNetworkServiceWorkerUpdateURLLoaderFactories(
    content::BrowserContext* context,
    NonNetworkURLLoaderFactoryMap* factories) {
  // Extensions' background service workers come from their directories.
  (*factories)[extensions::kExtensionScheme] =
      CreateExtensionURLLoaderFactory(context);
}

// Chooses factories for what a loaded document may fetch, going by its origin. An extension origin
// gets the factory without a page restriction, an ordinary web origin gets one tied to its own
// URL, and an opaque origin, such as that of a sandboxed frame, gets no extension factory at all.
void KestruneBrowserClient::RegisterNonNetworkSubresourceURLLoaderFactories(
    int render_process_id,
    int render_frame_id,
    const url::Origin& document_origin,
    NonNetworkURLLoaderFactoryMap* factories) {
  if (document_origin.scheme() == "devtools")
    (*factories)["devtools"] = CreateDevToolsURLLoaderFactory();
  // The browser picks the partition from the frame's process: a renderer
  // cannot name another session's handlers.
  content::RenderProcessHost* host =
      content::RenderProcessHost::FromID(render_process_id);
  if (host && host->GetBrowserContext()) {
    static_cast<KestruneBrowserContext*>(host->GetBrowserContext())
        ->GetSchemeHandlerRegistry()
        ->RegisterURLLoaderFactories(factories, false);
    // Extension pages read their files; other pages only what extensions
    // make web accessible to them, so that they cannot probe what is
    // installed.
    if (document_origin.scheme() == extensions::kExtensionScheme) {
      (*factories)[extensions::kExtensionScheme] =
          CreateExtensionURLLoaderFactory(host->GetBrowserContext());
    } else if (!document_origin.opaque()) {
      (*factories)[extensions::kExtensionScheme] = CreateExtensionURLLoaderFactory(
          host->GetBrowserContext(), document_origin.GetURL(), false);
    }
  }
}

void KestruneBrowserClient::WillCreateURLLoaderFactory(
    content::BrowserContext* context,
    network::mojom::URLLoaderFactoryParams* params,
    mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver) {
  // The receiver is passed by pointer so that Install can put a proxy in its place. Each call
  // passes the address of the same counter, so request ids come from one sequence across factories
  // and sessions.
  ProxyingURLLoaderFactory::Install(context, params, &next_request_id_,
                                    receiver);
}

// Runs again whenever the network service is started anew, for instance after it crashed, so
// settings that the service must not lose belong here. The server list comes from the browser's
// own command line.
void KestruneBrowserClient::OnNetworkServiceCreated(
    network::mojom::NetworkService* network_service) {
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  network_service->ConfigureHttpAuthPrefs(
      {"basic", "digest", "ntlm", "negotiate"},
      command_line.GetSwitchValueASCII("auth-server-whitelist"));
}

// Fills in the network settings of one session. The cast is unchecked, so the context must be a
// KestruneBrowserContext.
void KestruneBrowserClient::ConfigureNetworkContextParams(
    content::BrowserContext* context,
    bool in_memory,
    const base::FilePath& relative_partition_path,
    network::mojom::NetworkContextParams* params) {
  auto* kestrune_context = static_cast<KestruneBrowserContext*>(context);
  params->user_agent = kestrune_context->GetUserAgent();
  BrowserProcessImpl* process = BrowserProcessImpl::Get();
  const std::string locale = process ? process->GetApplicationLocale() : "";
  // "en-US" asks for "en-US,en;q=0.9": the language, then its base.
  if (!locale.empty()) {
    params->accept_language = locale;
    // Only the first dash is used, so zh-Hant-TW becomes zh-Hant-TW,zh;q=0.9, and a plain de stays
    // de. With no locale the parameter keeps the value it came with.
    const size_t dash = locale.find('-');
    if (dash != std::string::npos)
      params->accept_language += "," + locale.substr(0, dash) + ";q=0.9";
  }
  // Must be filled before the loop below, which passes on a secure scheme only if it is in this
  // list as well. With standard schemes https and app and secure schemes https, app and foo, the
  // result is https and app.
  params->standard_schemes = url::GetRegisteredStandardSchemes();
  for (const std::string& scheme : url::GetSecureSchemes()) {
    if (std::find(params->standard_schemes.begin(),
                  params->standard_schemes.end(),
                  scheme) != params->standard_schemes.end())
      params->secure_schemes.push_back(scheme);
  }
  params->http_cache_enabled = kestrune_context->CanUseHttpCache();
  params->http_cache_max_size = kestrune_context->GetMaxCacheSize();
  params->proxy_config = kestrune_context->GetNetworkProxyConfig();
  // A null config leaves ssl_config unset, and the network service then uses its own defaults.
  if (const network::mojom::SSLConfig* ssl = kestrune_context->ssl_config()) {
    // The parameters own their config, so a new one is made and the session keeps its own. Fields
    // are copied one by one: any field beyond these three stays at its default until it is added
    // here.
    params->ssl_config = std::make_unique<network::mojom::SSLConfig>();
    params->ssl_config->version_min = ssl->version_min;
    params->ssl_config->version_max = ssl->version_max;
    params->ssl_config->disabled_cipher_suites = ssl->disabled_cipher_suites;
  }
}

// Each navigation gets its own throttle, owned by the caller, because a throttle is tied to one
// navigation handle.
std::vector<std::unique_ptr<content::NavigationThrottle>>
KestruneBrowserClient::CreateThrottlesForNavigation(
    content::NavigationHandle* handle) {
  std::vector<std::unique_ptr<content::NavigationThrottle>> throttles;
  throttles.push_back(std::make_unique<KestruneNavigationThrottle>(handle));
  return throttles;
}

bool KestruneBrowserClient::HandleExternalProtocol(
    const GURL& url,
    int frame_tree_node_id,
    bool has_user_gesture,
    std::optional<content::GlobalRenderFrameHostId> initiator_document) {
  HandleExternalProtocolUrl(url, frame_tree_node_id, has_user_gesture,
                            initiator_document);
  // Reports the URL as handled whatever becomes of it, so the caller does not go on to treat it as
  // a navigation of its own.
  return true;
}

// Uses the callback exactly once: it is run with no certificate when there are no identities or no
// application, and is otherwise moved to the application, which then has to answer.
void KestruneBrowserClient::SelectClientCertificate(
    content::BrowserContext* browser_context,
    content::WebContents* web_contents,
    const std::string& host_and_port,
    ClientCertificateCallback callback) {
  std::vector<ClientIdentity> identities = ListClientIdentities();
  // Nothing to choose from: go on without a certificate at once.
  if (identities.empty()) {
    std::move(callback).Run(std::nullopt);
    return;
  }
  if (api::App* app = api::App::Get()) {
    app->SelectClientCertificate(web_contents, host_and_port,
                                 std::move(identities), std::move(callback));
    return;
  }
  std::move(callback).Run(std::nullopt);
}

void KestruneBrowserClient::GetMediaDeviceIDSalt(
    content::RenderFrameHost* frame,
    base::OnceCallback<void(bool allowed, const std::string& salt)> callback) {
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  auto* context = contents ? static_cast<KestruneBrowserContext*>(
                                 contents->GetBrowserContext())
                           : nullptr;
  // Without a frame, a page or a context there is no session to take a salt from, so access is
  // refused and the salt is left empty.
  if (!context) {
    std::move(callback).Run(false, std::string());
    return;
  }
  std::move(callback).Run(true, context->GetMediaDeviceIDSalt());
}

bool KestruneBrowserClient::CanCreateWindow(
    content::RenderFrameHost* opener,
    const GURL& opener_url,
    const GURL& opener_top_level_frame_url,
    const url::Origin& source_origin,
    const GURL& target_url,
    const content::Referrer& referrer,
    const std::string& frame_name,
    content::WindowOpenDisposition disposition,
    const std::string& raw_features,
    const scoped_refptr<network::ResourceRequestBody>& body,
    bool user_gesture,
    bool opener_suppressed,
    bool* no_javascript_access) {
  // The decision is made from the opener frame, the target, the referrer, the frame name, the
  // disposition, the features and the body. The other arguments are not passed on, so a rule that
  // depends on them needs a wider call here.
  return window_open::CanCreateWindow(opener, target_url, referrer, frame_name,
                                      disposition, raw_features, body,
                                      no_javascript_access);
}

// The question goes to the opened page with the opener as argument, so the direction matters if
// the rule is not symmetric. A page without preferences on either side means no sharing.
bool KestruneBrowserClient::CanShareOpenerRenderer(
    content::WebContents* opener,
    content::WebContents* opened) {
  const WebContentsPreferences* opener_prefs =
      WebContentsPreferences::From(opener);
  const WebContentsPreferences* opened_prefs =
      WebContentsPreferences::From(opened);
  return opener_prefs && opened_prefs &&
         opened_prefs->CanShareRendererWith(*opener_prefs);
}

// Pages of one installed extension may share a renderer. Any other scheme gets false, as does an
// extension host that this session does not know.
bool KestruneBrowserClient::ShouldUseProcessPerSite(
    content::BrowserContext* browser_context,
    const GURL& effective_url) {
  // The built-in viewer's pages stay one renderer each.
  if (!effective_url.SchemeIs(extensions::kExtensionScheme) ||
      effective_url.host() == kPdfViewerExtensionId)
    return false;
  // Asked for every page: a session without extensions makes no system.
  KestruneExtensionSystem* system =
      KestruneExtensionSystem::GetIfExists(browser_context);
  return system && system->GetExtension(effective_url.host());
}

// A page without preferences counts as plain and may share, the opposite of
// CanShareOpenerRenderer, where missing preferences forbid it.
bool KestruneBrowserClient::MayShareProcessPerSite(content::WebContents* page) {
  const WebContentsPreferences* prefs = WebContentsPreferences::From(page);
  return !prefs || prefs->RunsInPlainRenderer();
}

void KestruneBrowserClient::AllowCertificateError(
    content::WebContents* web_contents,
    int net_error,
    const GURL& url,
    const std::vector<uint8_t>& der,
    bool is_main_frame_request,
    CertificateErrorCallback callback) {
  // The callback moves to the application, hence the return: running it below as well would use a
  // callback that has been moved away.
  if (api::App* app = api::App::Get()) {
    app->AllowCertificateError(web_contents, net_error, url, der,
                               is_main_frame_request, std::move(callback));
    return;
  }
  // With no application to ask, the original error goes back as the answer, so it stands.
  std::move(callback).Run(net_error);
}

void KestruneBrowserClient::CreateLoginDelegate(
    const net::AuthChallengeInfo& auth_info,
    content::WebContents* web_contents,
    bool is_request_for_main_frame,
    const GURL& url,
    const std::vector<std::pair<std::string, std::string>>& response_headers,
    bool first_auth_attempt,
    LoginAuthRequiredCallback callback) {
  // The callback goes to the handler and the client keeps nothing of the challenge, so each login
  // attempt stands by itself here.
  LoginHandler::Start(auth_info, web_contents, is_request_for_main_frame, url,
                      response_headers, first_auth_attempt,
                      std::move(callback));
}

}  // namespace kestrune

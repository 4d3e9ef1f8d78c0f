#include "shell/browser/browser_process_impl.h"

#include <stdio.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/memory/scoped_refptr.h"
#include "base/path_service.h"
#include "base/task/thread_pool.h"
#include "base/values.h"
#include "components/prefs/json_pref_store.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/pref_service_factory.h"
#include "components/prefs/value_map_pref_store.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/thread_restrictions.h"

// The engine services this object also stands for (print job manager,
// network quality tracking, asynchronous OS encryption, origin-trial
// settings, the system network context, the child-process security policy)
// have no counterpart in this process yet; their stages do nothing here.

namespace kestrune {

namespace {

BrowserProcessImpl* g_browser_process = nullptr;

constexpr char kProxyPref[] = "proxy";

// Keys and modes of the proxy configuration dictionary.
constexpr char kProxyModeKey[] = "mode";
constexpr char kProxyServerKey[] = "server";
constexpr char kProxyPacUrlKey[] = "pac_url";
constexpr char kProxyPacMandatoryKey[] = "pac_mandatory";
constexpr char kProxyBypassListKey[] = "bypass_list";
constexpr char kModeDirect[] = "direct";
constexpr char kModeAutoDetect[] = "auto_detect";
constexpr char kModePacScript[] = "pac_script";
constexpr char kModeFixedServers[] = "fixed_servers";
constexpr char kModeSystem[] = "system";

constexpr char kNoProxyServer[] = "no-proxy-server";
constexpr char kProxyPacUrl[] = "proxy-pac-url";
constexpr char kProxyAutoDetect[] = "proxy-auto-detect";
constexpr char kProxyServer[] = "proxy-server";
constexpr char kProxyBypassList[] = "proxy-bypass-list";

base::Value::Dict ProxyDict(std::string_view mode) {
  base::Value::Dict dict;
  dict.Set(kProxyModeKey, mode);
  return dict;
}

std::optional<base::Value::Dict> ProxyDictFromCommandLine(
    const base::CommandLine& command_line) {
  if (command_line.HasSwitch(kNoProxyServer))
    return ProxyDict(kModeDirect);

  if (command_line.HasSwitch(kProxyPacUrl)) {
    base::Value::Dict dict = ProxyDict(kModePacScript);
    const std::string pac_url = command_line.GetSwitchValueASCII(kProxyPacUrl);
    if (!pac_url.empty()) {
      dict.Set(kProxyPacUrlKey, pac_url);
      dict.Set(kProxyPacMandatoryKey, false);
    }
    return dict;
  }

  if (command_line.HasSwitch(kProxyAutoDetect))
    return ProxyDict(kModeAutoDetect);

  if (command_line.HasSwitch(kProxyServer)) {
    const std::string server = command_line.GetSwitchValueASCII(kProxyServer);
    if (server.empty())
      return ProxyDict(kModeDirect);
    base::Value::Dict dict = ProxyDict(kModeFixedServers);
    dict.Set(kProxyServerKey, server);
    const std::string bypass_list =
        command_line.GetSwitchValueASCII(kProxyBypassList);
    if (!bypass_list.empty())
      dict.Set(kProxyBypassListKey, bypass_list);
    return dict;
  }

  return std::nullopt;
}

}  // namespace

BrowserProcessImpl::BrowserProcessImpl() {
  DCHECK(!g_browser_process) << "only one BrowserProcessImpl at a time";
  g_browser_process = this;
}

BrowserProcessImpl::~BrowserProcessImpl() {
  // Dropping the service lets its store write what is still pending.
  local_state_.reset();
  local_state_store_.reset();
  if (g_browser_process == this)
    g_browser_process = nullptr;
}

// static
BrowserProcessImpl* BrowserProcessImpl::Get() {
  return g_browser_process;
}

// static
void BrowserProcessImpl::RegisterLocalStatePrefs(PrefRegistrySimple* registry) {
  registry->RegisterDictionaryPref(kProxyPref, ProxyDict(kModeSystem));
}

// static
void BrowserProcessImpl::ApplyProxyModeFromCommandLine(
    ValueMapPrefStore* store) {
  ApplyProxyModeFromCommandLine(*base::CommandLine::ForCurrentProcess(), store);
}

// static
void BrowserProcessImpl::ApplyProxyModeFromCommandLine(
    const base::CommandLine& command_line,
    ValueMapPrefStore* store) {
  if (!store)
    return;
  std::optional<base::Value::Dict> proxy =
      ProxyDictFromCommandLine(command_line);
  if (proxy) {
    store->SetValue(kProxyPref, base::Value(std::move(*proxy)),
                    WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  }
}

void BrowserProcessImpl::PostEarlyInitialization() {
  auto registry = base::MakeRefCounted<PrefRegistrySimple>();
  RegisterLocalStatePrefs(registry.get());

  // Preferences given on the command line win over the file's.
  auto command_line_prefs = base::MakeRefCounted<ValueMapPrefStore>();
  ApplyProxyModeFromCommandLine(command_line_prefs.get());

  base::FilePath session_data;
  if (!base::PathService::Get(DIR_SESSION_DATA, &session_data)) {
    // Nothing the browser keeps could be stored. A message that says where
    // to look, and a plain failure, rather than a crash.
    base::FilePath app_data;
    base::PathService::Get(DIR_APP_DATA, &app_data);
    fprintf(stderr,
            "The user-data directory cannot be created (in \"%s\"); start "
            "with --user-data-dir naming a writable directory.\n",
            app_data.value().c_str());
    _exit(1);
  }
  local_state_path_ = session_data.Append(kLocalStateFilename);

  PrefServiceFactory factory;
  factory.set_command_line_prefs(std::move(command_line_prefs));
  {
    // The rest of start-up reads Local State; it has to be there now.
    ScopedAllowBlockingForKestrune allow_blocking;
    local_state_store_ = base::MakeRefCounted<JsonPrefStore>(
        local_state_path_, /*pref_filter=*/nullptr,
        base::ThreadPool::CreateSequencedTaskRunner(
            {base::MayBlock(), base::TaskShutdownBehavior::BLOCK_SHUTDOWN}));
    factory.set_user_prefs(local_state_store_);
    factory.set_async(false);
    local_state_ = factory.Create(std::move(registry));
  }
}

void BrowserProcessImpl::PreCreateThreads() {}

void BrowserProcessImpl::PreMainMessageLoopRun() {}

void BrowserProcessImpl::PostMainMessageLoopRun() {
  if (!local_state_)
    return;
  // A store that started without a file writes one on commit, as on a
  // first run. The change report is lossy so that only the commit below
  // writes, and it names a registered preference so observers see nothing
  // unknown; its value is unchanged.
  if (local_state_store_ &&
      local_state_store_->GetReadError() ==
          PersistentPrefStore::PREF_READ_ERROR_NO_FILE &&
      !local_state_store_->ReadOnly()) {
    local_state_store_->ReportValueChanged(
        kProxyPref, WriteablePrefStore::LOSSY_PREF_WRITE_FLAG);
  }
  local_state_->CommitPendingWrite();
}

void BrowserProcessImpl::FlushLocalStateAndReply(base::OnceClosure reply) {}

void BrowserProcessImpl::SetApplicationLocale(const std::string& locale) {
  locale_ = locale;
}

void BrowserProcessImpl::SetSystemLocale(const std::string& locale) {
  system_locale_ = locale;
}

void BrowserProcessImpl::SetLinuxStorageBackend(
    SelectedLinuxBackend selected_backend) {
  switch (selected_backend) {
    case SelectedLinuxBackend::kBasicText:
      selected_linux_storage_backend_ = "basic_text";
      break;
    case SelectedLinuxBackend::kGnomeLibsecret:
      selected_linux_storage_backend_ = "gnome_libsecret";
      break;
    case SelectedLinuxBackend::kKwallet:
      selected_linux_storage_backend_ = "kwallet";
      break;
    case SelectedLinuxBackend::kKwallet5:
      selected_linux_storage_backend_ = "kwallet5";
      break;
    case SelectedLinuxBackend::kKwallet6:
      selected_linux_storage_backend_ = "kwallet6";
      break;
    case SelectedLinuxBackend::kDefer:
      // The selection has to be made before it is reported.
      LOG(ERROR) << "OS encryption reported an undecided key-store backend";
      break;
  }
}

}  // namespace kestrune

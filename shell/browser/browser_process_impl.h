#ifndef SHELL_BROWSER_BROWSER_PROCESS_IMPL_H_
#define SHELL_BROWSER_BROWSER_PROCESS_IMPL_H_

#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"

class JsonPrefStore;
class PrefRegistrySimple;
class PrefService;
class ValueMapPrefStore;

namespace base {
class CommandLine;
}

namespace kestrune {

// Key-store backends that OS encryption can pick on Linux, in the
// numbering of the key-store selection.
enum class SelectedLinuxBackend {
  kDefer = 0,  // Not decided yet; never a valid result.
  kBasicText = 1,
  kGnomeLibsecret = 2,
  kKwallet = 3,
  kKwallet5 = 4,
  kKwallet6 = 5,
};

// The process-wide state of the browser process: the Local State
// preferences, the proxy configuration from the command line, the
// application and system locales and the selected OS-encryption backend.
// Owned by the browser main parts, which call its stage operations; one at
// a time, reachable through Get() while it lives. UI thread only.
class BrowserProcessImpl {
 public:
  // The Local State file in the session-data directory.
  static constexpr char kLocalStateFilename[] = "Local State";

  BrowserProcessImpl();
  BrowserProcessImpl(const BrowserProcessImpl&) = delete;
  BrowserProcessImpl& operator=(const BrowserProcessImpl&) = delete;
  ~BrowserProcessImpl();

  // The live instance, or null.
  static BrowserProcessImpl* Get();

  // Registers the preferences Local State knows: "proxy", defaulting to the
  // system's proxy settings.
  static void RegisterLocalStatePrefs(PrefRegistrySimple* registry);

  // Sets "proxy" in `store` from the first proxy switch present
  // ("no-proxy-server", "proxy-pac-url", "proxy-auto-detect",
  // "proxy-server" with "proxy-bypass-list"); leaves it unset without one.
  // A null store is ignored. The first form reads the process command line.
  static void ApplyProxyModeFromCommandLine(ValueMapPrefStore* store);
  static void ApplyProxyModeFromCommandLine(
      const base::CommandLine& command_line,
      ValueMapPrefStore* store);

  // Stages of the browser main parts.
  // Loads Local State from the session-data directory, synchronously; the
  // process cannot run without that directory (fatal). A missing or corrupt
  // file gives empty preferences. Replaces an earlier Local State.
  void PostEarlyInitialization();
  void PreCreateThreads();
  void PreMainMessageLoopRun();
  // Writes pending Local State changes (on the thread pool). A Local State
  // that had no file gets one even when nothing changed, so the next run
  // (and anything inspecting the directory) finds it.
  void PostMainMessageLoopRun();

  // Null before PostEarlyInitialization().
  PrefService* local_state() { return local_state_.get(); }
  // The location PostEarlyInitialization() used; empty before.
  const base::FilePath& local_state_path() const { return local_state_path_; }

  // Callers expect the reply only after a flush that is not offered here;
  // the closure is dropped without running.
  void FlushLocalStateAndReply(base::OnceClosure reply);

  const std::string& GetApplicationLocale() const { return locale_; }
  void SetApplicationLocale(const std::string& locale);

  const std::string& GetSystemLocale() const { return system_locale_; }
  void SetSystemLocale(const std::string& locale);

  // The backend's name ("basic_text", "gnome_libsecret", "kwallet",
  // "kwallet5", "kwallet6"); empty until one is selected. kDefer and
  // unknown values leave it unchanged.
  const std::string& GetLinuxStorageBackend() const {
    return selected_linux_storage_backend_;
  }
  void SetLinuxStorageBackend(SelectedLinuxBackend selected_backend);

 private:
  std::unique_ptr<PrefService> local_state_;
  // The file-backed store under `local_state_`; kept to know whether its
  // file existed when it was read.
  scoped_refptr<JsonPrefStore> local_state_store_;
  base::FilePath local_state_path_;
  std::string locale_;
  std::string system_locale_;
  std::string selected_linux_storage_backend_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_BROWSER_PROCESS_IMPL_H_

#ifndef SHELL_BROWSER_EXTENSIONS_KESTRUNE_EXTENSION_SYSTEM_H_
#define SHELL_BROWSER_EXTENSIONS_KESTRUNE_EXTENSION_SYSTEM_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "base/supports_user_data.h"
#include "base/values.h"
#include "extensions/common/extension.h"
#include "url/gurl.h"

namespace content {
class BrowserContext;
class WebContents;
}

namespace kestrune {

enum class UnloadReason { kUninstall, kReload, kShutdown };

// The extensions of one persistent browser context: what is loaded, the
// loads themselves, the pages the extensions keep in the background, their
// storage and their registered content scripts. In-memory contexts have
// none. UI thread.
class KestruneExtensionSystem : public base::SupportsUserData::Data {
 public:
  class Observer : public base::CheckedObserver {
   public:
    virtual void OnExtensionLoaded(const extensions::Extension* extension) {}
    virtual void OnExtensionReady(const extensions::Extension* extension) {}
    virtual void OnExtensionUnloaded(const extensions::Extension* extension,
                                     UnloadReason reason) {}
  };
  using LoadCallback = base::OnceCallback<void(
      scoped_refptr<const extensions::Extension>, const std::string&)>;

  // The system of `context`, made on first use; null for an in-memory one.
  static KestruneExtensionSystem* Get(content::BrowserContext* context);
  // The system of `context` when one was made already.
  static KestruneExtensionSystem* GetIfExists(content::BrowserContext* context);
  // Every live system.
  static std::vector<KestruneExtensionSystem*> GetAll();
  // The extension that `url` (chrome-extension://<id>/...) belongs to in
  // `context`, or null.
  static const extensions::Extension* GetExtensionForURL(
      content::BrowserContext* context, const GURL& url);

  explicit KestruneExtensionSystem(content::BrowserContext* context);
  ~KestruneExtensionSystem() override;

  // Reads the unpacked extension in `dir` on a blocking sequence and adds
  // it; `callback` gets it with its warnings, or null with the error.
  void LoadExtension(const base::FilePath& dir, int flags, LoadCallback callback);
  void UnloadExtension(const std::string& id, UnloadReason reason);
  // Loads the extension again from its directory (quietly on failure).
  void ReloadExtension(const std::string& id);
  const extensions::Extension* GetExtension(const std::string& id) const;
  // In ascending id order.
  std::vector<const extensions::Extension*> GetExtensions() const;

  void AddObserver(Observer* observer) { observers_.AddObserver(observer); }
  void RemoveObserver(Observer* observer) {
    observers_.RemoveObserver(observer);
  }

  content::BrowserContext* browser_context() const { return context_; }
  base::WeakPtr<KestruneExtensionSystem> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

  // The extension's "preferences" entries (install_time, ...).
  const base::Value::Dict* GetExtensionPrefs(const std::string& id) const;

  // chrome.storage: "local" kept in the context's directory, "session" in
  // memory. The area's values (created empty).
  base::Value::Dict& GetStorageArea(const std::string& id,
                                    const std::string& area);
  void CommitStorageArea(const std::string& id, const std::string& area);

  // Content scripts registered through the scripting API, by extension.
  std::vector<extensions::UserScript>& DynamicScripts(const std::string& id) {
    return dynamic_scripts_[id];
  }
  std::set<std::string>& PersistentScriptIds(const std::string& id) {
    return persistent_script_ids_[id];
  }
  std::set<std::string>& PendingScriptIds(const std::string& id) {
    return pending_script_ids_[id];
  }

  // Writes the extension's persistent registered scripts to its
  // preferences, so that its next load (in a later run too) has them.
  void SaveDynamicScripts(const std::string& id);

  // The background page of an extension, when it has one running.
  content::WebContents* GetBackgroundContents(const std::string& id) const;

  // Whether the extension has a background service worker whose host page
  // is not running (its renderer went).
  bool WorkerNeedsWaking(const std::string& id) const;
  // Starts the worker's host again; `then` runs once the host page is
  // ready to hand the worker what it is given.
  void WakeWorker(const std::string& id, base::OnceClosure then);
  // The worker's host page asked for its setup.
  void WorkerHostReady(const std::string& id);

 private:
  struct LoadResult {
    scoped_refptr<extensions::Extension> extension;
    std::string text;
  };
  static LoadResult LoadUnpacked(const base::FilePath& dir, int flags);
  void FinishExtensionLoad(LoadCallback callback, LoadResult result);
  void AddExtension(scoped_refptr<extensions::Extension> extension);
  // `woken`: started again after its renderer went (no onInstalled).
  void StartBackground(const extensions::Extension* extension,
                       bool woken = false);
  void StopBackground(const std::string& id);
  // Forgets the service worker registered for the extension at `base_url`.
  void DropWorkerRegistration(const GURL& base_url);
  void LoadPrefs();
  void RestoreDynamicScripts(const extensions::Extension* extension);
  void SavePrefs();
  base::FilePath StorageFile(const std::string& id) const;

  content::BrowserContext* const context_;
  std::map<std::string, scoped_refptr<extensions::Extension>> extensions_;
  base::ObserverList<Observer> observers_;
  base::Value::Dict prefs_;
  std::map<std::string, std::map<std::string, base::Value::Dict>> storage_;
  std::map<std::string, std::vector<extensions::UserScript>> dynamic_scripts_;
  std::map<std::string, std::set<std::string>> persistent_script_ids_;
  std::map<std::string, std::set<std::string>> pending_script_ids_;
  std::map<std::string, std::unique_ptr<content::WebContents>> background_;
  class BackgroundObserver;
  std::map<std::string, std::unique_ptr<BackgroundObserver>> background_observers_;
  // Extensions being loaded again, with the version they had (their
  // runtime.onInstalled says "update").
  std::map<std::string, std::string> reloading_;
  // What waits for a woken worker's host, by extension.
  std::map<std::string, std::vector<base::OnceClosure>> waking_;
  // Extensions whose worker's renderer went.
  std::set<std::string> stopped_workers_;
  base::WeakPtrFactory<KestruneExtensionSystem> weak_factory_{this};
};

// The record sessions hand to scripts: {id, name, path, url, version,
// manifest}.
base::Value::Dict ConvertExtensionToValue(const extensions::Extension& extension);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_KESTRUNE_EXTENSION_SYSTEM_H_

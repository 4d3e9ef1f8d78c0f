/*
 * Loads unpacked extensions for a persistent browser context and keeps what belongs to them:
 * preferences, storage, registered content scripts and a hidden background page. Disk loading runs
 * on the thread pool, and its result returns to the system, which adds the extension, tells the
 * observers and starts its background. Unloading undoes this in reverse and comes first when an
 * extension is replaced or reloaded. The maps are keyed by extension id and are meant for one
 * thread, so the pool task touches none of them. A worker whose renderer has gone gets a new host
 * page on demand, and callers queue until that page reports itself ready.
 */
#include "shell/browser/extensions/kestrune_extension_system.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/thread_pool.h"
#include "base/time/time.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_observer.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/service_worker_context.h"
#include "content/public/browser/storage_partition.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/common/extensions/extensions.mojom.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/javascript_environment.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

// Only the address matters: it is the key under which a context's user data holds its system.
const char kSystemKey = 0;
constexpr char kPrefsFile[] = "Extension Preferences";
constexpr char kStorageDir[] = "Local Extension Settings";
// Microseconds between 1601-01-01 and 1970-01-01, both UTC.
constexpr int64_t kWindowsEpochDeltaMicroseconds = 11644473600LL * 1000000;

// Live systems in order of construction. The vector is allocated on the heap and never freed, so
// no destructor runs at process exit while a system may still want to remove itself.
std::vector<KestruneExtensionSystem*>& Systems() {
  static auto* systems = new std::vector<KestruneExtensionSystem*>();
  return *systems;
}

// Finds or creates the nested dictionary. A value of another type under `key` counts as missing
// and is replaced by an empty dictionary, so callers can write to the result without a null check.
base::Value::Dict* EnsureDict(base::Value::Dict* dict, const std::string& key) {
  if (base::Value::Dict* found = dict->FindDict(key)) return found;
  return &dict->Set(key, base::Value::Dict())->GetDict();
}

base::Value::List ToList(const std::vector<std::string>& items) {
  base::Value::List list;
  for (const std::string& item : items) list.Append(item);
  return list;
}

// A missing list gives an empty vector and entries that are not strings are dropped, so a damaged
// preferences file yields fewer items rather than an error.
std::vector<std::string> FromList(const base::Value::List* list) {
  std::vector<std::string> items;
  if (!list) return items;
  for (const base::Value& item : *list) {
    if (item.is_string()) items.push_back(item.GetString());
  }
  return items;
}

// Writes the form that ScriptFromValue reads back, so keys and types must stay in step between the
// two. The enums are stored as their integer values; renumbering them would change the meaning of
// records already on disk.
base::Value::Dict ScriptToValue(const extensions::UserScript& script) {
  base::Value::Dict dict;
  dict.Set("id", script.id);
  dict.Set("matches", ToList(script.matches.ToStrings()));
  dict.Set("exclude_matches", ToList(script.exclude_matches.ToStrings()));
  dict.Set("js", ToList(script.js));
  dict.Set("css", ToList(script.css));
  dict.Set("all_frames", script.all_frames);
  dict.Set("match_origin_as_fallback", script.match_origin_as_fallback);
  dict.Set("run_at", static_cast<int>(script.run_at));
  dict.Set("world", static_cast<int>(script.world));
  return dict;
}

// Null when the stored record is not a script (a damaged file).
std::optional<extensions::UserScript> ScriptFromValue(const base::Value& value) {
  const base::Value::Dict* dict = value.GetIfDict();
  const std::string* id = dict ? dict->FindString("id") : nullptr;
  if (!id) return std::nullopt;
  extensions::UserScript script;
  script.id = *id;
  for (const auto& [key, set] :
       {std::pair{"matches", &script.matches},
        std::pair{"exclude_matches", &script.exclude_matches}}) {
    for (const std::string& text : FromList(dict->FindList(key))) {
      extensions::URLPattern pattern(extensions::URLPattern::kUserScriptSchemes);
      // One bad pattern rejects the whole script. Skipping just that pattern could widen the
      // script's reach, for instance when it is an exclusion.
      if (!pattern.Parse(text).empty()) return std::nullopt;
      set->Add(std::move(pattern));
    }
  }
  script.js = FromList(dict->FindList("js"));
  script.css = FromList(dict->FindList("css"));
  script.all_frames = dict->FindBool("all_frames").value_or(false);
  script.match_origin_as_fallback =
      dict->FindBool("match_origin_as_fallback").value_or(false);
  // A missing value becomes 2 and others are forced into 0 to 2 before the cast, so a stored 7
  // becomes 2 and a stored -1 becomes 0. The cast then yields no enum value outside that range.
  const int run_at = dict->FindInt("run_at").value_or(2);
  script.run_at = static_cast<extensions::RunLocation>(std::clamp(run_at, 0, 2));
  // Only a stored 1 selects the main world; a missing or unknown number falls back to the isolated
  // one.
  script.world = dict->FindInt("world").value_or(0) == 1
                     ? extensions::ScriptWorld::kMain
                     : extensions::ScriptWorld::kIsolated;
  return script;
}

}  // namespace

// static
KestruneExtensionSystem* KestruneExtensionSystem::Get(
    content::BrowserContext* context) {
  if (!context || context->IsOffTheRecord()) return nullptr;
  auto* system =
      static_cast<KestruneExtensionSystem*>(context->GetUserData(&kSystemKey));
  if (!system) {
    // The context owns the system from SetUserData on, so the raw pointer returned here lasts no
    // longer than the context. Construction reads the preferences from disk, which makes the first
    // call for a context slower than later ones.
    auto owned = std::make_unique<KestruneExtensionSystem>(context);
    system = owned.get();
    context->SetUserData(&kSystemKey, std::move(owned));
  }
  return system;
}

// static
KestruneExtensionSystem* KestruneExtensionSystem::GetIfExists(
    content::BrowserContext* context) {
  if (!context || context->IsOffTheRecord()) return nullptr;
  return static_cast<KestruneExtensionSystem*>(context->GetUserData(&kSystemKey));
}

// static
std::vector<KestruneExtensionSystem*> KestruneExtensionSystem::GetAll() {
  // Returns a copy of the list, so a caller's loop stays valid if systems are made or destroyed
  // meanwhile. The pointers in it are not owned and can still go stale.
  return Systems();
}

// static
const extensions::Extension* KestruneExtensionSystem::GetExtensionForURL(
    content::BrowserContext* context, const GURL& url) {
  if (!url.SchemeIs(extensions::kExtensionScheme)) return nullptr;
  // The URL's host is the extension id. Get, unlike GetIfExists, creates the system when the
  // context has none yet, so a lookup can have that side effect.
  KestruneExtensionSystem* system = Get(context);
  return system ? system->GetExtension(url.host()) : nullptr;
}

KestruneExtensionSystem::KestruneExtensionSystem(
    content::BrowserContext* context)
    : context_(context) {
  Systems().push_back(this);
  LoadPrefs();
}

// Tells a background page, once it has loaded, that its extension was
// installed (or updated, when loaded again).
class KestruneExtensionSystem::BackgroundObserver
    : public content::WebContentsObserver {
 public:
  BackgroundObserver(KestruneExtensionSystem* system,
                     content::WebContents* contents, std::string extension_id,
                     std::string reason, std::string previous_version)
      : content::WebContentsObserver(contents),
        system_(system),
        extension_id_(std::move(extension_id)),
        reason_(std::move(reason)),
        previous_version_(std::move(previous_version)) {}

  // A worker's host whose renderer went is started again for the next
  // event or message.
  void PrimaryMainFrameRenderProcessGone(base::TerminationStatus status) override {
    // Recorded for ordinary background pages as well; WorkerNeedsWaking filters those out by
    // asking whether the extension has a worker.
    system_->stopped_workers_.insert(extension_id_);
  }

  // Sends the event at most once, for the main frame only: subframes have a parent, and a later
  // load of the same page finds `told_` set. An empty reason marks a woken worker, which was
  // neither installed nor updated. After a reload from version 1.0 the arguments are
  // [{"reason":"update","previousVersion":"1.0"}].
  void DidFinishLoad(content::RenderFrameHost* frame,
                     const GURL& validated_url) override {
    if (told_ || frame->GetParent() || reason_.empty()) return;
    told_ = true;
    base::Value::Dict details;
    details.Set("reason", reason_);
    if (!previous_version_.empty()) details.Set("previousVersion", previous_version_);
    base::Value::List args;
    args.Append(std::move(details));
    mojo::AssociatedRemote<mojom::ExtensionFrame> remote;
    frame->GetRemoteAssociatedInterfaces()->GetInterface(&remote);
    remote->DispatchEvent(extension_id_, "runtime.onInstalled",
                          base::WriteJson(args).value_or("[]"));
  }

 private:
  // Not owned. The system owns this observer and destroys it before its own members go, so the
  // pointer stays valid for the observer's life.
  KestruneExtensionSystem* const system_;
  const std::string extension_id_;
  const std::string reason_;
  const std::string previous_version_;
  bool told_ = false;
};

// Observers go before the pages they watch, so tearing down a page cannot call back into a system
// that is half destroyed.
KestruneExtensionSystem::~KestruneExtensionSystem() {
  background_observers_.clear();
  background_.clear();
  std::erase(Systems(), this);
}

// A missing file, or text that is not a JSON dictionary, leaves `prefs_` empty, and the system
// starts as if no preferences had been saved.
void KestruneExtensionSystem::LoadPrefs() {
  ScopedAllowBlockingForKestrune allow_blocking;
  std::string text;
  if (base::ReadFileToString(context_->GetPath().Append(kPrefsFile), &text)) {
    if (std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(text))
      prefs_ = std::move(*dict);
  }
}

// Rewrites the whole file from `prefs_` on the calling thread. The atomic write replaces the old
// file in one step, so an interrupted write does not leave a half-written one for LoadPrefs. The
// directory is created first because a new context may not have one yet.
void KestruneExtensionSystem::SavePrefs() {
  ScopedAllowBlockingForKestrune allow_blocking;
  base::CreateDirectory(context_->GetPath());
  base::ImportantFileWriter::WriteFileAtomically(
      context_->GetPath().Append(kPrefsFile),
      base::WriteJson(prefs_).value_or("{}"));
}

// Keeps only scripts whose id is in the persistent set, in their registration order. With scripts
// a and b registered and only b persistent, the stored list holds b alone.
void KestruneExtensionSystem::SaveDynamicScripts(const std::string& id) {
  base::Value::List list;
  const std::set<std::string>& persistent = persistent_script_ids_[id];
  for (const extensions::UserScript& script : dynamic_scripts_[id]) {
    if (persistent.count(script.id)) list.Append(ScriptToValue(script));
  }
  // Set even when the list is empty: otherwise scripts that were unregistered would come back with
  // the next load.
  EnsureDict(&prefs_, id)->Set("dynamic_scripts", std::move(list));
  SavePrefs();
}

void KestruneExtensionSystem::RestoreDynamicScripts(
    const extensions::Extension* extension) {
  // Scripts registered in this run stay as they are.
  if (!dynamic_scripts_[extension->id()].empty()) return;
  const base::Value::Dict* entry = prefs_.FindDict(extension->id());
  const base::Value::List* stored = entry ? entry->FindList("dynamic_scripts") : nullptr;
  if (!stored) return;
  for (const base::Value& value : *stored) {
    std::optional<extensions::UserScript> script = ScriptFromValue(value);
    if (!script) continue;
    // The id goes back into the persistent set along with the script; without it the next
    // SaveDynamicScripts would drop the restored script from disk.
    persistent_script_ids_[extension->id()].insert(script->id);
    dynamic_scripts_[extension->id()].push_back(std::move(*script));
  }
}

// Null when the extension has no entry or the entry has no "preferences". The pointer leads into
// `prefs_`, so it should not be held across changes to the preferences.
const base::Value::Dict* KestruneExtensionSystem::GetExtensionPrefs(
    const std::string& id) const {
  const base::Value::Dict* entry = prefs_.FindDict(id);
  return entry ? entry->FindDict("preferences") : nullptr;
}

void KestruneExtensionSystem::LoadExtension(const base::FilePath& dir,
                                            int flags,
                                            LoadCallback callback) {
  // LoadUnpacked is static and gets copies of its arguments, so the pool thread never reaches the
  // system. The reply is bound to a weak pointer: if the system is destroyed first, the reply is
  // dropped and `callback` does not run.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(&KestruneExtensionSystem::LoadUnpacked, dir, flags),
      base::BindOnce(&KestruneExtensionSystem::FinishExtensionLoad,
                     weak_factory_.GetWeakPtr(), std::move(callback)));
}

// static
KestruneExtensionSystem::LoadResult KestruneExtensionSystem::LoadUnpacked(
    const base::FilePath& dir, int flags) {
  // `text` has two meanings: with a null extension it is the error, otherwise the collected
  // warnings, which may be empty. Callers must look at the extension, not the text, to tell
  // success from failure.
  LoadResult result;
  const std::string display_name = dir.value();
  if (!base::DirectoryExists(dir)) {
    result.text = "Extension directory not found: " + display_name;
    return result;
  }
  // Web-store downloads carry a "_metadata" folder; names with an
  // underscore are reserved and would fail the load.
  const base::FilePath metadata = dir.Append("_metadata");
  if (base::PathExists(metadata)) base::DeletePathRecursively(metadata);

  std::string error;
  scoped_refptr<extensions::Extension> extension = extensions::LoadExtension(
      dir, extensions::ManifestLocation::kCommandLine, flags, &error);
  if (!extension) {
    result.text =
        "Loading extension at " + display_name + " failed with: " + error;
    return result;
  }
  const std::string prefix = "Warnings loading extension at " + display_name;
  std::string warnings;
  for (const extensions::InstallWarning& warning :
       extension->install_warnings()) {
    // Rebuilds the message an unknown manifest key produces by putting the key in place of "*",
    // and compares it with the warning. A match is only logged; other warnings go to the caller.
    // An extension whose sole warnings are unknown keys therefore returns an empty text.
    std::string unrecognized = extensions::kUnrecognizedManifestKey;
    base::ReplaceFirstSubstringAfterOffset(&unrecognized, 0, "*", warning.key);
    if (warning.message == unrecognized) {
      LOG(WARNING) << prefix << ": " << warning.message;
      continue;
    }
    warnings += "  " + warning.message + "\n";
  }
  if (!warnings.empty()) result.text = prefix + ":\n" + warnings;
  result.extension = std::move(extension);
  return result;
}

// Runs the callback last, when the extension is registered, its background started and its
// preferences saved. On failure nothing is changed and the callback gets null with the error.
void KestruneExtensionSystem::FinishExtensionLoad(LoadCallback callback,
                                                  LoadResult result) {
  if (result.extension) {
    const std::string id = result.extension->id();
    AddExtension(result.extension);
    base::Value::Dict* entry = EnsureDict(&prefs_, id);
    base::Value::Dict* preferences = EnsureDict(entry, "preferences");
    const int64_t now = base::Time::Now().ToInternalValue() +
                        kWindowsEpochDeltaMicroseconds;
    // Stored as text because base::Value integers have 32 bits. Each LoadExtension writes it anew;
    // ReloadExtension calls AddExtension directly and leaves it as it was.
    preferences->Set("install_time", std::to_string(now));
    SavePrefs();
  }
  std::move(callback).Run(result.extension, result.text);
}

// The order matters to observers: scripts are restored before OnExtensionLoaded, so they can be
// read there, and OnExtensionReady comes after the background page has been created and its
// navigation started, though not necessarily finished.
void KestruneExtensionSystem::AddExtension(
    scoped_refptr<extensions::Extension> extension) {
  const std::string id = extension->id();
  // Loading an extension that is loaded replaces it.
  if (extensions_.count(id)) UnloadExtension(id, UnloadReason::kReload);
  extensions_[id] = extension;
  RestoreDynamicScripts(extension.get());
  for (Observer& observer : observers_) observer.OnExtensionLoaded(extension.get());
  StartBackground(extension.get());
  for (Observer& observer : observers_) observer.OnExtensionReady(extension.get());
}

// An unknown id is ignored. By the time observers hear of it, GetExtension no longer finds the
// extension and its background page is gone, so they must use the pointer they are given.
void KestruneExtensionSystem::UnloadExtension(const std::string& id,
                                              UnloadReason reason) {
  auto found = extensions_.find(id);
  if (found == extensions_.end()) return;
  // This reference keeps the extension alive until the observers have run, since erasing the map
  // entry may drop the last other one. It also protects an `id` borrowed from the extension
  // itself.
  scoped_refptr<extensions::Extension> extension = found->second;
  StopBackground(id);
  stopped_workers_.erase(id);
  extensions_.erase(found);
  // What waited for its worker finds the extension gone.
  WorkerHostReady(id);
  // Reload and shutdown keep the registered scripts: a reload finds them in memory and a later run
  // finds the persistent ones on disk. Uninstalling removes both, while the "preferences" entry
  // stays.
  if (reason == UnloadReason::kUninstall) {
    dynamic_scripts_.erase(id);
    persistent_script_ids_.erase(id);
    pending_script_ids_.erase(id);
    if (base::Value::Dict* entry = prefs_.FindDict(id)) {
      entry->Remove("dynamic_scripts");
      SavePrefs();
    }
  }
  for (Observer& observer : observers_)
    observer.OnExtensionUnloaded(extension.get(), reason);
}

// Unloads at once and loads again in a pool task, so GetExtension returns null in between.
// Warnings are discarded, and the load uses fixed flags rather than those of the first load.
void KestruneExtensionSystem::ReloadExtension(const std::string& id) {
  const extensions::Extension* extension = GetExtension(id);
  if (!extension) return;
  // Path and version are copied before the unload, which may destroy the object `extension` points
  // to.
  const base::FilePath path = extension->path();
  reloading_[id] = extension->version();
  UnloadExtension(id, UnloadReason::kReload);
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(&KestruneExtensionSystem::LoadUnpacked, path,
                     static_cast<int>(extensions::kFollowSymlinksAnywhere)),
      base::BindOnce(
          [](base::WeakPtr<KestruneExtensionSystem> self, LoadResult result) {
            // A failed reload is dropped silently.
            if (self && result.extension) self->AddExtension(result.extension);
          },
          weak_factory_.GetWeakPtr()));
}

const extensions::Extension* KestruneExtensionSystem::GetExtension(
    const std::string& id) const {
  auto found = extensions_.find(id);
  return found == extensions_.end() ? nullptr : found->second.get();
}

std::vector<const extensions::Extension*>
KestruneExtensionSystem::GetExtensions() const {
  std::vector<const extensions::Extension*> out;
  for (const auto& [id, extension] : extensions_) out.push_back(extension.get());
  return out;
}

// Does nothing for an extension with neither a background page nor a worker. Otherwise the page is
// stored and its observer attached before navigation begins, so the observer sees the load finish
// and GetBackgroundContents already answers during it.
void KestruneExtensionSystem::StartBackground(
    const extensions::Extension* extension, bool woken) {
  const bool worker = !extension->background_service_worker().empty();
  if (!extension->has_background_page() && !worker) return;
  // The worker is installed afresh with each load (its script may have
  // changed), and runs in a hidden page of its own.
  if (worker) DropWorkerRegistration(extension->url());
  content::WebContents::CreateParams params;
  params.browser_context = context_;
  params.initially_hidden = true;
  std::unique_ptr<content::WebContents> contents =
      content::WebContents::Create(params);
  content::WebContents* raw = contents.get();
  background_[extension->id()] = std::move(contents);
  // ReloadExtension left the old version here. The entry is used up, so a later start is not
  // reported as an update again.
  auto reloading = reloading_.find(extension->id());
  const bool update = reloading != reloading_.end();
  const std::string previous_version = update ? reloading->second : std::string();
  if (update) reloading_.erase(reloading);
  background_observers_[extension->id()] = std::make_unique<BackgroundObserver>(
      this, raw, extension->id(), woken ? "" : update ? "update" : "install",
      previous_version);
  // Extension pages are JavaScript pages too: tabs and the application see
  // them.
  {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope handle_scope(isolate);
    api::WebContents::FromOrCreate(isolate, raw);
  }
  // An extension that names no page of its own, such as one with just a worker, is hosted by the
  // generated page.
  const std::string page = extension->background_page().empty()
                               ? "_generated_background_page.html"
                               : extension->background_page();
  raw->GetController().LoadURLWithParams(
      content::NavigationController::LoadURLParams(
          extension->GetResourceURL(page)));
}

// Does nothing when no page is running, which lets callers use it without checking first.
void KestruneExtensionSystem::StopBackground(const std::string& id) {
  auto found = background_.find(id);
  if (found == background_.end()) return;
  background_observers_.erase(id);
  // The page leaves the map before it is destroyed, so code that runs during its destruction gets
  // null from GetBackgroundContents instead of a dying page.
  std::unique_ptr<content::WebContents> contents = std::move(found->second);
  background_.erase(found);
  contents.reset();
  // The URL is rebuilt from the id and must equal the registration's scope exactly, trailing slash
  // included, or DropWorkerRegistration leaves it alone.
  DropWorkerRegistration(GURL(std::string(extensions::kExtensionScheme) +
                              "://" + id + "/"));
}

bool KestruneExtensionSystem::WorkerNeedsWaking(const std::string& id) const {
  const extensions::Extension* extension = GetExtension(id);
  if (!extension || extension->background_service_worker().empty()) return false;
  // Also true while a wake is under way, so that callers queue through WakeWorker instead of
  // sending to a page that is not ready.
  return waking_.count(id) || stopped_workers_.count(id);
}

// For an unknown extension `then` runs at once, inside this call; otherwise it waits for
// WorkerHostReady. Callers must cope with both timings.
void KestruneExtensionSystem::WakeWorker(const std::string& id,
                                         base::OnceClosure then) {
  const extensions::Extension* extension = GetExtension(id);
  if (!extension) {
    std::move(then).Run();
    return;
  }
  // Has to be read before the next line, which creates the entry. Of two calls in a row, the first
  // sees 0 and starts the page; the second sees 1 and only joins the queue.
  const bool starting = waking_.count(id) > 0;
  waking_[id].push_back(std::move(then));
  if (starting) return;
  // A fresh page (and renderer) for the worker.
  stopped_workers_.erase(id);
  StopBackground(id);
  StartBackground(extension, true);
}

// Harmless when nobody waits, as after a first start. The entry is erased before the closures are
// posted, so WorkerNeedsWaking no longer counts the wake as pending when they run, in the order
// they were queued.
void KestruneExtensionSystem::WorkerHostReady(const std::string& id) {
  auto found = waking_.find(id);
  if (found == waking_.end()) return;
  std::vector<base::OnceClosure> waiting = std::move(found->second);
  waking_.erase(found);
  // After the host's setup is answered: what comes then waits in the
  // renderer for the worker.
  for (base::OnceClosure& closure : waiting)
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(FROM_HERE,
                                                             std::move(closure));
}

void KestruneExtensionSystem::DropWorkerRegistration(const GURL& base_url) {
  content::ServiceWorkerContext* workers =
      context_->GetDefaultStoragePartition()->GetServiceWorkerContext();
  const content::ServiceWorkerContext::Registration* registration =
      workers->FindRegistrationForURL(base_url);
  // The lookup may return a registration with a different scope; only one that covers exactly the
  // extension's root is removed.
  if (registration && registration->scope == base_url)
    workers->Unregister(registration->id);
}

content::WebContents* KestruneExtensionSystem::GetBackgroundContents(
    const std::string& id) const {
  auto found = background_.find(id);
  return found == background_.end() ? nullptr : found->second.get();
}

// For an id "abc" this is "Local Extension Settings/abc.json" under the context's directory.
base::FilePath KestruneExtensionSystem::StorageFile(const std::string& id) const {
  return context_->GetPath().Append(kStorageDir).Append(id + ".json");
}

// The first access to "local" reads its file; later ones use the copy in memory. An unreadable or
// damaged file gives an empty area. The reference stays valid while other areas are added, since
// map nodes do not move, and unloading an extension does not clear its areas.
base::Value::Dict& KestruneExtensionSystem::GetStorageArea(
    const std::string& id, const std::string& area) {
  auto& areas = storage_[id];
  auto found = areas.find(area);
  if (found != areas.end()) return found->second;
  base::Value::Dict& values = areas[area];
  if (area == "local") {
    ScopedAllowBlockingForKestrune allow_blocking;
    std::string text;
    if (base::ReadFileToString(StorageFile(id), &text)) {
      if (std::optional<base::Value::Dict> dict =
              base::JSONReader::ReadDict(text))
        values = std::move(*dict);
    }
  }
  return values;
}

// Callers change the dictionary from GetStorageArea and then commit it; without this call changes
// stay in memory. The whole area is rewritten each time, and areas other than "local" are ignored.
void KestruneExtensionSystem::CommitStorageArea(const std::string& id,
                                                const std::string& area) {
  if (area != "local") return;
  ScopedAllowBlockingForKestrune allow_blocking;
  base::CreateDirectory(StorageFile(id).DirName());
  base::ImportantFileWriter::WriteFileAtomically(
      StorageFile(id), base::WriteJson(GetStorageArea(id, area)).value_or("{}"));
}

base::Value::Dict ConvertExtensionToValue(
    const extensions::Extension& extension) {
  base::Value::Dict dict;
  dict.Set("id", extension.id());
  dict.Set("name", extension.name());
  dict.Set("path", extension.path().value());
  dict.Set("url", extension.url().spec());
  dict.Set("version", extension.version());
  // base::Value::Dict cannot be copied implicitly, and the extension keeps its own manifest, hence
  // the clone.
  dict.Set("manifest", extension.manifest().Clone());
  return dict;
}

}  // namespace kestrune

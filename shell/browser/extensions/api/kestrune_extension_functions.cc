/*
 * Implements the extension API calls that the browser answers itself: action, runtime, storage,
 * tabs, scripting, management and the PDF viewer's helpers. A call is looked up by its API name,
 * its function object reads the JSON arguments in Run(), and it answers at once or, for script and
 * style injection, after the frames have replied. Injection calls resolve and check their frames
 * first and then share InjectIntoFrames(). Storage calls and script registration work on state
 * held by KestruneExtensionSystem, and the access helpers near the top decide which tabs and
 * frames an extension may touch.
 */
#include "shell/browser/extensions/api/kestrune_extension_functions.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/pattern.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/extensions/extension_frame_host.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "shell/browser/web_contents_zoom_controller.h"
#include "shell/common/extensions/extensions.mojom.h"
#include "shell/common/extensions/kestrune_api_schemas.h"
#include "shell/common/thread_restrictions.h"
#include "extensions/common/message_bundle.h"

namespace kestrune {

namespace {

using extensions::ExtensionFunction;

// The functions below treat a null system as a normal case: they answer with an error, an empty
// list or a plain success and do not dereference it.
KestruneExtensionSystem* SystemOf(const ExtensionFunction* function) {
  return KestruneExtensionSystem::Get(
      static_cast<content::BrowserContext*>(function->browser_context()));
}

// --- injection -------------------------------------------------------------

struct FrameResult {
  // The two ids are filled in before the code is sent, so they name the frame and document as they
  // were at the time of the call, even if the frame has navigated since.
  int frame_id = 0;
  std::string document_id;
  // Stays a none value when the frame sent no result, or one that does not parse as JSON.
  base::Value result;
  std::string error;
};
using InjectionCallback = base::OnceCallback<void(std::vector<FrameResult>)>;

// One request type serves scripts and styles. The style functions set is_css, remove_css and
// user_css; the script functions use main_world and wait_for_promise. The caller may drop the
// request as soon as InjectIntoFrames() returns, because nothing in the pending replies refers to
// it.
struct InjectionRequest {
  std::string extension_id;
  // The content-script bindings of the extension's world.
  std::string extension_info_json;
  bool main_world = false;
  bool is_css = false;
  bool remove_css = false;
  bool user_css = false;
  // tabs.executeScript switches this off; scripting.executeScript keeps the default.
  bool wait_for_promise = true;
  std::vector<std::pair<std::string, std::string>> sources;  // code, url
};

// Runs `request` in each frame; `callback` gets one result per frame in
// the order of `frames`.
void InjectIntoFrames(const std::vector<content::RenderFrameHost*>& frames,
                      const InjectionRequest& request,
                      InjectionCallback callback) {
  // Shared by the replies of one call. Each reply holds a reference, so the state lives until the
  // last one has run, in whatever order they arrive.
  struct Pending {
    std::vector<FrameResult> results;
    size_t outstanding = 0;
    InjectionCallback callback;
  };
  auto pending = std::make_shared<Pending>();
  pending->callback = std::move(callback);
  // Sized up front so that each reply can write to its own slot by index: for frames A, B, C and
  // replies in the order C, A, B, the vector still reads A, B, C.
  pending->results.resize(frames.size());
  pending->outstanding = frames.size();
  // Without frames there would be no reply to bring the counter to zero, so the callback runs
  // here, before this function returns.
  if (frames.empty()) {
    std::move(pending->callback).Run({});
    return;
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    content::RenderFrameHost* frame = frames[i];
    pending->results[i].frame_id = GetExtensionFrameId(frame);
    pending->results[i].document_id = GetDocumentId(frame);
    if (!request.is_css)
      ExtensionFrameHostImpl::GrantContentScriptsOf(frame, request.extension_id);
    // Built anew for each frame, since the call below moves the list into its message.
    std::vector<mojom::ExtensionScriptSourcePtr> sources;
    for (const auto& [code, url] : request.sources) {
      auto source = std::make_unique<mojom::ExtensionScriptSource>();
      source->code = code;
      source->url = url;
      sources.push_back(std::move(source));
    }
    // The remote is moved into the reply callback, which keeps the connection open until the frame
    // has answered. `raw` is taken beforehand because `remote` is emptied while the arguments are
    // put together.
    auto remote = std::make_unique<mojo::AssociatedRemote<mojom::ExtensionFrame>>();
    frame->GetRemoteAssociatedInterfaces()->GetInterface(remote.get());
    mojo::AssociatedRemote<mojom::ExtensionFrame>* raw = remote.get();
    (*raw)->ExecuteCode(
        request.extension_id, request.extension_info_json, request.main_world,
        request.is_css,
        request.remove_css, request.user_css, std::move(sources),
        request.wait_for_promise,
        base::BindOnce(
            [](std::shared_ptr<Pending> pending, size_t index,
               std::unique_ptr<mojo::AssociatedRemote<mojom::ExtensionFrame>>,
               const std::vector<std::string>& results_json,
               const std::string& error) {
              FrameResult& result = pending->results[index];
              result.error = error;
              // Only the last entry counts: a reply of "1" and "2" leaves the value 2. Text that
              // is not JSON is dropped and does not turn into an error.
              if (!results_json.empty()) {
                std::optional<base::Value> value =
                    base::JSONReader::Read(results_json.back());
                if (value) result.result = std::move(*value);
              }
              // The reply that brings the count to zero hands over the whole vector. With three
              // frames that is the third reply, whichever frame it comes from.
              if (--pending->outstanding == 0)
                std::move(pending->callback).Run(std::move(pending->results));
            },
            pending, i, std::move(remote)));
  }
}

// --- access ------------------------------------------------------------------

bool HasTabsPermission(const extensions::Extension* extension) {
  return extension->HasAPIPermission("tabs");
}

bool CanAccessURL(const extensions::Extension* extension, const GURL& url) {
  // File access and the extension scheme are settled before the host patterns are asked. A file
  // URL needs both the file switch and a matching pattern, while a page of the extension scheme is
  // open to its own extension alone, whatever the patterns say.
  if (url.SchemeIsFile() && !extension->allow_file_access()) return false;
  if (url.SchemeIs(extensions::kExtensionScheme))
    return url.host() == extension->id();
  return extension->host_permissions().MatchesURL(url);
}

std::string PageAccessError(const extensions::Extension* extension,
                            const GURL& url) {
  // The URL is named only to an extension with the tabs permission. Others get a text that does
  // not tell them where the frame is.
  if (HasTabsPermission(extension)) {
    return "Cannot access contents of url \"" + url.spec() +
           "\". Extension manifest must request permission to access this "
           "host.";
  }
  return "Cannot access contents of the page. Extension manifest must "
         "request permission to access the respective host.";
}

// Access to one frame; empty when allowed.
std::string CheckFrameAccess(const extensions::Extension* extension,
                             content::RenderFrameHost* frame) {
  GURL url = frame->GetLastCommittedURL();
  // A frame without a committed URL is let through, as there is nothing to compare with the
  // permissions.
  if (url.is_empty()) return std::string();
  // These URLs have no host to match, so the origin that the document runs with stands in for
  // them: an about:blank frame that inherited the origin a.test is checked like a page of a.test.
  // An opaque origin belongs to no host and is refused.
  if (url.SchemeIs("about") || url.SchemeIs("data")) {
    const url::Origin origin = frame->GetLastCommittedOrigin();
    if (origin.opaque()) return PageAccessError(extension, url);
    url = origin.GetURL();
  }
  return CanAccessURL(extension, url) ? std::string()
                                      : PageAccessError(extension, url);
}

// A wrapper whose web contents are gone counts as missing, and so does an id that is not an
// integer. Callers may therefore use web_contents() on a result that is not null without another
// check.
api::WebContents* FindTab(const base::Value& id) {
  if (!id.is_int()) return nullptr;
  api::WebContents* tab = api::WebContents::FromID(id.GetInt());
  return tab && tab->web_contents() ? tab : nullptr;
}

bool TabPermitted(const extensions::Extension* extension,
                  content::WebContents* contents) {
  // Either grant is enough: the tabs permission covers any tab, a host permission those whose
  // visible URL matches. The same test governs url and title in TabRecord() and the url and title
  // filters of tabs.query.
  return HasTabsPermission(extension) ||
         extension->host_permissions().MatchesURL(contents->GetVisibleURL());
}

base::Value::Dict TabRecord(const extensions::Extension* extension,
                            api::WebContents* tab, bool with_sound) {
  content::WebContents* contents = tab->web_contents();
  // The window, group and index are fixed values, and the flags in the loop are false for any tab,
  // so a script cannot use them to tell tabs apart; the id serves for that.
  base::Value::Dict record;
  record.Set("id", tab->ID());
  record.Set("index", 0);
  record.Set("groupId", 0);
  record.Set("windowId", 0);
  for (const char* flag : {"selected", "highlighted", "pinned", "discarded",
                           "autoDiscardable", "incognito"})
    record.Set(flag, false);
  record.Set("active", tab->IsFocused());
  // Without permission the two keys are left out rather than sent empty, so a script can tell a
  // hidden title from a blank one.
  if (TabPermitted(extension, contents)) {
    record.Set("url", contents->GetLastCommittedURL().spec());
    record.Set("title", base::UTF16ToUTF8(contents->GetTitle()));
  }
  if (with_sound) {
    record.Set("audible", tab->IsCurrentlyAudible());
    base::Value::Dict muted;
    muted.Set("muted", tab->IsAudioMuted());
    record.Set("mutedInfo", std::move(muted));
  }
  return record;
}

// --- action ------------------------------------------------------------------

class ExtensionActionFunction : public ExtensionFunction {
 protected:
  ~ExtensionActionFunction() override = default;
  ResponseAction Run() override { return RunAction(); }
  virtual ResponseAction RunAction() = 0;
};

// The shape of the fixed answer. A getter has to return something of the type that scripts expect:
// titles, popups and badge texts a string, colors a list, isEnabled a boolean. The other calls
// answer with nothing.
enum class ActionAnswer { kNone, kEmptyString, kEmptyList, kFalse };

// One class body serves the unsupported action calls. The log text and the answer are template
// arguments, so each combination is a type of its own that the factory table can name.
template <const char* kLogText, ActionAnswer kAnswer>
class UnsupportedActionFunction : public ExtensionActionFunction {
 protected:
  ~UnsupportedActionFunction() override = default;
  ResponseAction RunAction() override {
    LOG(INFO) << kLogText;
    switch (kAnswer) {
      case ActionAnswer::kNone:
        return RespondNow(NoArguments());
      case ActionAnswer::kEmptyString:
        return RespondNow(WithArguments(base::Value("")));
      case ActionAnswer::kEmptyList:
        return RespondNow(WithArguments(base::Value(base::Value::List())));
      case ActionAnswer::kFalse:
        return RespondNow(WithArguments(base::Value(false)));
    }
    // Each enumerator has returned above; this line covers the path that the language leaves open
    // after the switch.
    return RespondNow(NoArguments());
  }
};

// The texts are named arrays because a string literal cannot be passed as a `const char*` template
// argument, whereas an array with static storage can.
#define ACTION_TEXT(name, text) constexpr char name[] = text;
ACTION_TEXT(kSetTitle, "chrome.action.setTitle is not supported in Kestrune")
ACTION_TEXT(kGetTitle, "chrome.action.getTitle is not supported in Kestrune")
ACTION_TEXT(kSetIcon, "chrome.action.setIcon is not supported in Kestrune")
ACTION_TEXT(kSetPopup, "chrome.action.setPopup is not supported in Kestrune")
ACTION_TEXT(kGetPopup, "chrome.action.getPopup is not supported in Kestrune")
ACTION_TEXT(kSetBadgeText, "chrome.action.setBadgeText is not supported in Kestrune")
ACTION_TEXT(kGetBadgeText, "chrome.action.getBadgeText is not supported in Kestrune")
ACTION_TEXT(kSetBadgeBackgroundColor,
            "chrome.action.setBadgeBackgroundColor is not supported in Kestrune")
ACTION_TEXT(kGetBadgeBackgroundColor,
            "chrome.action.getBadgeBackgroundColor is not supported in Kestrune")
ACTION_TEXT(kSetBadgeTextColor,
            "chrome.action.setBadgeTextColor is not supported in Kestrune")
ACTION_TEXT(kGetBadgeTextColor,
            "chrome.action.getBadgeTextColor is not supported in Kestrune")
ACTION_TEXT(kEnable, "chrome.action.show is not supported in Kestrune")
ACTION_TEXT(kDisable, "chrome.action.hide is not supported in Kestrune")
ACTION_TEXT(kIsEnabled, "chrome.action.isEnabled is not supported in Kestrune")
ACTION_TEXT(kOpenPopup, "chrome.action.openPopup is not supported in Kestrune")
#undef ACTION_TEXT

class ActionGetUserSettingsFunction : public ExtensionFunction {
 protected:
  ~ActionGetUserSettingsFunction() override = default;
  // Answers with an empty dictionary, a shape that ActionAnswer does not offer, hence a class of
  // its own.
  ResponseAction Run() override {
    LOG(INFO) << "chrome.action.getUserSettings is not supported in Kestrune";
    return RespondNow(WithArguments(base::Value(base::Value::Dict())));
  }
};

// --- runtime -----------------------------------------------------------------

class RuntimeGetPlatformInfoFunction : public ExtensionFunction {
 protected:
  ~RuntimeGetPlatformInfoFunction() override = default;
  ResponseAction Run() override {
    // The architecture is chosen when the browser is built, not at run time. On one that is
    // neither x86-64 nor 64-bit ARM the function comes down to the error answer.
    base::Value::Dict info;
#if defined(__x86_64__)
    info.Set("os", "linux");
    info.Set("arch", "x86-64");
    info.Set("nacl_arch", "x86-64");
#elif defined(__aarch64__)
    info.Set("os", "linux");
    info.Set("arch", "arm64");
    info.Set("nacl_arch", "arm");
#else
    return RespondNow(Error("Error getting platform info."));
#endif
    return RespondNow(WithArguments(base::Value(std::move(info))));
  }
};

class RuntimeReloadFunction : public ExtensionFunction {
 protected:
  ~RuntimeReloadFunction() override = default;
  ResponseAction Run() override {
    // Without an extension system there is nothing to reload, and the call is answered in the same
    // way.
    if (KestruneExtensionSystem* system = SystemOf(this))
      system->ReloadExtension(extension()->id());
    return RespondNow(NoArguments());
  }
};

class RuntimeRestartFunction : public ExtensionFunction {
 protected:
  ~RuntimeRestartFunction() override = default;
  ResponseAction Run() override {
    return RespondNow(Error("Restart is not supported in Kestrune"));
  }
};

class RuntimeRequestUpdateCheckFunction : public ExtensionFunction {
 protected:
  ~RuntimeRequestUpdateCheckFunction() override = default;
  ResponseAction Run() override {
    LOG(INFO) << "chrome.runtime.requestUpdateCheck is not supported in Kestrune";
    // Shaped like the result of a real check that found nothing new, so a script that waits for
    // the status can go on.
    base::Value::Dict result;
    result.Set("status", "no_update");
    return RespondNow(WithArguments(base::Value(std::move(result))));
  }
};

class RuntimeOpenOptionsPageFunction : public ExtensionFunction {
 protected:
  ~RuntimeOpenOptionsPageFunction() override = default;
  ResponseAction Run() override {
    return RespondNow(Error("Could not create an options page."));
  }
};

// --- storage -----------------------------------------------------------------

template <const char* kArea>
class StorageFunction : public ExtensionFunction {
 protected:
  ~StorageFunction() override = default;
  // Points into the system's own storage, so changes made through it take effect at once. A
  // function that changes the area calls Before() for each key, edits the area, then calls
  // Commit() and Notify(). Calling Before() after the edit would record the new value as the old
  // one.
  base::Value::Dict* Area() {
    KestruneExtensionSystem* system = SystemOf(this);
    return system ? &system->GetStorageArea(extension()->id(), kArea) : nullptr;
  }
  void Commit() {
    if (KestruneExtensionSystem* system = SystemOf(this))
      system->CommitStorageArea(extension()->id(), kArea);
  }
  // Records what `key` was before a change.
  void Before(const std::string& key, const base::Value::Dict& area) {
    // The first record for a key wins: in remove(['a', 'a']) the second round must not replace the
    // saved old value with the gap left by the first.
    if (changes_.Find(key)) return;
    // A key that does not exist yet is recorded as an empty entry, so that Notify() still looks at
    // it and can report it as new.
    base::Value::Dict change;
    if (const base::Value* old_value = area.Find(key))
      change.Set("oldValue", old_value->Clone());
    changes_.Set(key, std::move(change));
  }
  // Tells the extension's listeners what changed (storage.onChanged).
  void Notify(const base::Value::Dict& area) {
    // Compares each recorded key with the area as it is now, so it has to run after the edit. With
    // {a: 1} stored, set({a: 1, b: 2}) records both keys, drops a because old and new are equal,
    // and sends {b: {newValue: 2}}.
    base::Value::Dict changes;
    for (auto [key, change] : changes_) {
      base::Value::Dict entry = change.GetDict().Clone();
      if (const base::Value* new_value = area.Find(key))
        entry.Set("newValue", new_value->Clone());
      if (entry.Find("oldValue") && entry.Find("newValue") &&
          *entry.Find("oldValue") == *entry.Find("newValue"))
        continue;
      // A key that was absent before and after, as when an unknown name is removed, is no change.
      if (!entry.Find("oldValue") && !entry.Find("newValue")) continue;
      changes.Set(key, std::move(entry));
    }
    // A call that changed nothing sends no event.
    if (changes.empty()) return;
    // Listeners receive the changes first and the name of the area second; both areas report
    // through the same event, so the name is what tells them apart.
    base::Value::List args;
    args.Append(std::move(changes));
    args.Append(kArea);
    DispatchExtensionEvent(static_cast<content::BrowserContext*>(browser_context()),
                           extension()->id(), "storage.onChanged", std::move(args));
  }

 private:
  // Belongs to one function object, so the records of separate calls do not mix.
  base::Value::Dict changes_;
};

constexpr char kLocal[] = "local";
constexpr char kSession[] = "session";

template <const char* kArea>
class StorageGetFunction : public StorageFunction<kArea> {
 protected:
  ~StorageGetFunction() override = default;
  ExtensionFunction::ResponseAction Run() override {
    // Members are reached through this-> because the base class depends on the template argument,
    // and an unqualified name would not be looked up there.
    base::Value::Dict* area = this->Area();
    if (!area) return this->RespondNow(ExtensionFunction::Error("No storage."));
    const base::Value* keys = this->args().empty() ? nullptr : &this->args()[0];
    base::Value::Dict out;
    // null or no argument asks for the whole area. The answer is a clone, because the area itself
    // has to stay with the system.
    if (!keys || keys->is_none()) {
      out = area->Clone();
    } else if (keys->is_string()) {
      // A name that is not stored leaves `out` without that key, so the answer is an empty
      // dictionary and not an error.
      if (const base::Value* value = area->Find(keys->GetString()))
        out.Set(keys->GetString(), value->Clone());
    } else if (keys->is_list()) {
      for (const base::Value& key : keys->GetList()) {
        // One item that is not a string fails the whole call, even if earlier names were found.
        if (!key.is_string()) return this->RespondNow(ExtensionFunction::BadMessage());
        if (const base::Value* value = area->Find(key.GetString()))
          out.Set(key.GetString(), value->Clone());
      }
    } else if (keys->is_dict()) {
      // The dictionary gives names and defaults together: with {a: 1} stored, get({a: 0, b: 5})
      // answers {a: 1, b: 5}. The defaults are not written to the area.
      for (auto [key, fallback] : keys->GetDict()) {
        const base::Value* value = area->Find(key);
        out.Set(key, value ? value->Clone() : fallback.Clone());
      }
    } else {
      return this->RespondNow(ExtensionFunction::BadMessage());
    }
    return this->RespondNow(ExtensionFunction::WithArguments(base::Value(std::move(out))));
  }
};

template <const char* kArea>
class StorageSetFunction : public StorageFunction<kArea> {
 protected:
  ~StorageSetFunction() override = default;
  ExtensionFunction::ResponseAction Run() override {
    base::Value::Dict* area = this->Area();
    if (!area) return this->RespondNow(ExtensionFunction::Error("No storage."));
    // Expects a dictionary as the first argument. Keys it does not mention keep their values. The
    // values are cloned because the arguments stay with the function object and cannot be moved
    // from.
    for (auto [key, value] : this->args()[0].GetDict()) {
      this->Before(key, *area);
      area->Set(key, value.Clone());
    }
    // One commit covers all keys of the call. It comes before the event, so listeners hear of a
    // change only after CommitStorageArea() was called for it.
    this->Commit();
    this->Notify(*area);
    return this->RespondNow(ExtensionFunction::NoArguments());
  }
};

template <const char* kArea>
class StorageRemoveFunction : public StorageFunction<kArea> {
 protected:
  ~StorageRemoveFunction() override = default;
  ExtensionFunction::ResponseAction Run() override {
    base::Value::Dict* area = this->Area();
    if (!area) return this->RespondNow(ExtensionFunction::Error("No storage."));
    const base::Value& keys = this->args()[0];
    // A single name and a list of names are brought into the same form first. A name that is not
    // stored needs no special case: Remove() does nothing for it and Notify() drops the key.
    std::vector<std::string> names;
    if (keys.is_string()) {
      names.push_back(keys.GetString());
    } else {
      for (const base::Value& key : keys.GetList()) names.push_back(key.GetString());
    }
    for (const std::string& name : names) {
      this->Before(name, *area);
      area->Remove(name);
    }
    this->Commit();
    this->Notify(*area);
    return this->RespondNow(ExtensionFunction::NoArguments());
  }
};

template <const char* kArea>
class StorageClearFunction : public StorageFunction<kArea> {
 protected:
  ~StorageClearFunction() override = default;
  ExtensionFunction::ResponseAction Run() override {
    base::Value::Dict* area = this->Area();
    if (!area) return this->RespondNow(ExtensionFunction::Error("No storage."));
    // The old values must be saved before the area is emptied, and the event then carries an
    // oldValue but no newValue for each. The assignment below replaces the contents in place, so
    // `area` still points at the system's storage for the commit.
    for (auto [key, value] : *area) this->Before(key, *area);
    *area = base::Value::Dict();
    this->Commit();
    this->Notify(*area);
    return this->RespondNow(ExtensionFunction::NoArguments());
  }
};

// --- tabs --------------------------------------------------------------------

constexpr char kNoSuchTab[] = "No such tab";

class TabsGetFunction : public ExtensionFunction {
 protected:
  ~TabsGetFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    return RespondNow(WithArguments(base::Value(TabRecord(extension(), tab, false))));
  }
};

class TabsQueryFunction : public ExtensionFunction {
 protected:
  ~TabsQueryFunction() override = default;
  ResponseAction Run() override {
    // Filters are combined with AND, and a filter that is absent does not restrict the result.
    // Several url patterns are alternatives: two patterns together with audible: true find the
    // audible tabs that match either of them.
    const base::Value::Dict& query = args()[0].GetDict();
    extensions::URLPatternSet patterns;
    std::vector<std::string> url_texts;
    if (const base::Value* url = query.Find("url")) {
      if (url->is_string()) {
        url_texts.push_back(url->GetString());
      } else {
        for (const base::Value& item : url->GetList()) url_texts.push_back(item.GetString());
      }
    }
    // The patterns are all parsed before a tab is looked at, so a bad one fails the query instead
    // of giving a partial list.
    for (const std::string& text : url_texts) {
      extensions::URLPattern pattern(extensions::URLPattern::kAll);
      const std::string error = pattern.Parse(text);
      if (!error.empty())
        return RespondNow(Error("Invalid url pattern '" + text + "'"));
      patterns.Add(std::move(pattern));
    }
    const std::string* title_ptr = query.FindString("title");
    // A missing title and an empty one are treated alike, as no filter.
    const std::string title = title_ptr ? *title_ptr : std::string();
    const std::optional<bool> audible = query.FindBool("audible");
    const std::optional<bool> muted = query.FindBool("muted");
    const std::optional<bool> active = query.FindBool("active");
    base::Value::List result;
    for (api::WebContents* tab : api::WebContents::GetAll()) {
      content::WebContents* contents = tab->web_contents();
      // The list of tabs is not limited to this extension's browser context, so those of other
      // contexts are dropped here, together with wrappers that have no web contents.
      if (!contents || contents->GetBrowserContext() != browser_context()) continue;
      if (audible && *audible != tab->IsCurrentlyAudible()) continue;
      if (muted && *muted != tab->IsAudioMuted()) continue;
      if (active && *active != tab->IsFocused()) continue;
      // A match by title or url would tell an extension what a tab shows even though the record
      // hides it. Tabs that it may not see are therefore passed over, without an error.
      if (!title.empty() || !patterns.is_empty()) {
        if (!TabPermitted(extension(), contents)) continue;
        // The title is a wildcard pattern and not a plain text: 'Inbox*' matches a tab called
        // 'Inbox (3)'.
        if (!title.empty() &&
            !base::MatchPattern(base::UTF16ToUTF8(contents->GetTitle()), title))
          continue;
        if (!patterns.is_empty() && !patterns.MatchesURL(contents->GetVisibleURL()))
          continue;
      }
      result.Append(TabRecord(extension(), tab, true));
    }
    return RespondNow(WithArguments(base::Value(std::move(result))));
  }
};

class TabsReloadFunction : public ExtensionFunction {
 protected:
  ~TabsReloadFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = args().empty() ? nullptr : FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    bool bypass = false;
    // The options are optional; anything but a dictionary with a true bypassCache means a normal
    // reload.
    if (args().size() > 1 && args()[1].is_dict())
      bypass = args()[1].GetDict().FindBool("bypassCache").value_or(false);
    // The last argument asks the controller to check for a repeated form submission before it
    // reloads.
    tab->web_contents()->GetController().Reload(
        bypass ? content::NavigationController::ReloadType::BYPASSING_CACHE
               : content::NavigationController::ReloadType::NORMAL,
        true);
    return RespondNow(NoArguments());
  }
};

// Compares the exact host under the chrome scheme and ignores the path, so the host crash is
// caught there with any path, while the same host under https is not. PrepareURLForNavigation()
// relies on it to keep an extension from ending or hanging the browser through a navigation.
bool IsKillURL(const GURL& url) {
  static const char* const kHosts[] = {"delayeduithreadhang", "uithreadhang",
                                       "quit", "restart",
                                       "inducebrowsercrashforrealz",
                                       "memory-exhaust", "crash", "kill",
                                       "hang", "gpucrash", "gpuhang"};
  if (!url.SchemeIs("chrome")) return false;
  for (const char* host : kHosts) {
    if (url.host() == host) return true;
  }
  return false;
}

class TabsUpdateFunction : public ExtensionFunction {
 protected:
  ~TabsUpdateFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = args().empty() ? nullptr : FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    const base::Value::Dict& properties = args()[1].GetDict();
    // The url is handled before muted, so a refused url ends the call with the sound left as it
    // was.
    if (const std::string* url_text = properties.FindString("url")) {
      GURL url;
      std::string error;
      if (!PrepareURLForNavigation(*url_text, &url, &error))
        return RespondNow(Error(error));
      content::NavigationController::LoadURLParams params(url);
      tab->web_contents()->GetController().LoadURLWithParams(params);
    }
    if (std::optional<bool> muted = properties.FindBool("muted"))
      tab->SetAudioMuted(*muted);
    // The record is built only if someone waits for it. A navigation has merely been started by
    // then, so the url in the record may still be that of the page being left.
    if (!has_callback()) return RespondNow(NoArguments());
    return RespondNow(WithArguments(base::Value(TabRecord(extension(), tab, true))));
  }

  // Turns the text into the URL to load or explains the refusal; `out` is written only on success.
  // The checks look at the resolved URL, in which GURL has already put the scheme in lower case,
  // so 'JavaScript:' is caught like 'javascript:'.
  bool PrepareURLForNavigation(const std::string& text, GURL* out,
                               std::string* error) {
    GURL url(text);
    // Text that is no absolute URL is taken as a path within the extension: 'options.html' becomes
    // the URL of that file in the extension's own resources. The result then goes through the same
    // checks as a full URL.
    if (!url.is_valid() || text.find(':') == std::string::npos)
      url = extension()->GetResourceURL(text);
    if (!url.is_valid()) {
      *error = "Invalid url: \"" + text + "\".";
      return false;
    }
    // Such a URL would run code in the tab's page without the frame access check that script
    // injection goes through.
    if (url.SchemeIs("javascript")) {
      *error =
          "JavaScript URLs are not allowed in API based extension navigations. "
          "Use chrome.scripting.executeScript instead.";
      return false;
    }
    if (IsKillURL(url)) {
      *error = "I'm sorry. I'm afraid I can't do that.";
      return false;
    }
    // Either permission is enough; the refusal needs both to be missing.
    if (url.SchemeIs("devtools") && !extension()->HasAPIPermission("devtools") &&
        !extension()->HasAPIPermission("debugger")) {
      *error =
          "Cannot navigate to a devtools:// page without either the devtools "
          "or debugger permission.";
      return false;
    }
    if (url.SchemeIs("chrome-untrusted")) {
      *error = "Cannot navigate to a chrome-untrusted:// page.";
      return false;
    }
    if (url.SchemeIsFile() && !extension()->allow_file_access()) {
      *error = "Cannot navigate to a file URL without local file access.";
      return false;
    }
    *out = url;
    return true;
  }
};

// Zoom levels and factors: factor = 1.2 ^ level.
double FactorToLevel(double factor) { return std::log(factor) / std::log(1.2); }
// The inverse of FactorToLevel(): level 0 is a factor of 1, and level 2 gives 1.2 * 1.2 = 1.44,
// which FactorToLevel() turns back into 2.
double LevelToFactor(double level) { return std::pow(1.2, level); }

class TabsSetZoomFunction : public ExtensionFunction {
 protected:
  ~TabsSetZoomFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    auto* zoom = WebContentsZoomController::GetOrCreate(tab->web_contents());
    const double factor = args()[1].GetDouble();
    // Zero asks for the default zoom, and a negative number is treated the same, since neither has
    // a finite logarithm that could serve as a level. A factor of 1.2 becomes level 1.
    const double level = FactorToLevel(factor > 0 ? factor : zoom->GetDefaultZoomFactor());
    zoom->SetZoomLevel(level);
    return RespondNow(NoArguments());
  }
};

class TabsGetZoomFunction : public ExtensionFunction {
 protected:
  ~TabsGetZoomFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = args().empty() ? nullptr : FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    auto* zoom = WebContentsZoomController::GetOrCreate(tab->web_contents());
    // The controller keeps levels while scripts deal in factors, so what tabs.setZoom converted
    // one way is converted back here.
    return RespondNow(WithArguments(base::Value(LevelToFactor(zoom->GetZoomLevel()))));
  }
};

class TabsSetZoomSettingsFunction : public ExtensionFunction {
 protected:
  ~TabsSetZoomSettingsFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    const base::Value::Dict& settings = args()[1].GetDict();
    const std::string* mode = settings.FindString("mode");
    const std::string* scope = settings.FindString("scope");
    const bool per_origin = scope && *scope == "per-origin";
    // Only the automatic mode can go with the per-origin scope. A missing mode counts as
    // automatic, so {scope: 'per-origin'} alone passes.
    if (per_origin && mode && (*mode == "manual" || *mode == "disabled"))
      return RespondNow(
          Error("Can only set scope to \"per-origin\" in \"automatic\" mode."));
    using Mode = WebContentsZoomController::ZoomMode;
    // The mode is looked at before the scope: {mode: 'manual', scope: 'per-tab'} gives kManual,
    // {scope: 'per-tab'} gives kIsolated, and an empty dictionary puts the tab back to kDefault.
    Mode zoom_mode = Mode::kDefault;
    if (mode && *mode == "manual") zoom_mode = Mode::kManual;
    else if (mode && *mode == "disabled") zoom_mode = Mode::kDisabled;
    else if (scope && *scope == "per-tab") zoom_mode = Mode::kIsolated;
    WebContentsZoomController::GetOrCreate(tab->web_contents())->SetZoomMode(zoom_mode);
    return RespondNow(NoArguments());
  }
};

class TabsGetZoomSettingsFunction : public ExtensionFunction {
 protected:
  ~TabsGetZoomSettingsFunction() override = default;
  ResponseAction Run() override {
    api::WebContents* tab = args().empty() ? nullptr : FindTab(args()[0]);
    if (!tab) return RespondNow(Error(kNoSuchTab));
    using Mode = WebContentsZoomController::ZoomMode;
    const Mode mode =
        WebContentsZoomController::GetOrCreate(tab->web_contents())->zoom_mode();
    base::Value::Dict settings;
    // Reverses the mapping of tabs.setZoomSettings. kIsolated has no mode name of its own and
    // comes out as automatic with the per-tab scope; kManual and kDisabled are reported as per-tab
    // too, because only kDefault is per-origin.
    settings.Set("mode", mode == Mode::kManual     ? "manual"
                         : mode == Mode::kDisabled ? "disabled"
                                                   : "automatic");
    settings.Set("scope", mode == Mode::kDefault ? "per-origin" : "per-tab");
    // This is the default of the zoom map, converted from a level to a factor, and not the zoom
    // that the tab has at the moment.
    settings.Set("defaultZoomFactor",
                 LevelToFactor(content::HostZoomMap::GetForWebContents(
                                   tab->web_contents())
                                   ->GetDefaultZoomLevel()));
    return RespondNow(WithArguments(base::Value(std::move(settings))));
  }
};

std::string ReadExtensionFile(const extensions::Extension* extension,
                              const std::string& name, bool* ok) {
  // The file is read synchronously on the calling thread, which this scope permits. Callers must
  // test `ok` and not the returned text, since an empty file is a valid result.
  ScopedAllowBlockingForKestrune allow_blocking;
  // Leading slashes stand for the extension's root, so '/js/a.js' and 'js/a.js' name the same
  // file. A name made of slashes alone becomes empty and fails.
  std::string relative = name;
  while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  std::string contents;
  // Both paths are resolved before they are compared, so a name with '..' or a symbolic link that
  // leads out of the extension's directory fails the IsParent() test. The && chain stops at the
  // first failure, and the file is not read until its path has passed.
  const base::FilePath root = base::MakeAbsoluteFilePath(extension->path());
  base::FilePath path;
  *ok = !relative.empty() && !root.empty() &&
        base::NormalizeFilePath(extension->path().Append(relative), &path) &&
        root.IsParent(path) && base::ReadFileToString(path, &contents);
  return contents;
}

class TabsExecuteScriptFunction : public ExtensionFunction {
 protected:
  ~TabsExecuteScriptFunction() override = default;
  ResponseAction Run() override {
    // The tab id is not optional here, whatever the schema says.
    if (args().size() < 2 || !args()[0].is_int() || args()[0].GetInt() < 0 ||
        !args()[1].is_dict())
      return RespondNow(BadMessage());
    const base::Value::Dict& details = args()[1].GetDict();
    const std::string* code = details.FindString("code");
    const std::string* file = details.FindString("file");
    // Exactly one source is accepted: this line refuses none, the next check refuses two.
    if (!code && !file) return RespondNow(Error("No source code or file specified."));
    if (code && file)
      return RespondNow(Error(
          "Code and file should not be specified at the same time in the second "
          "argument."));
    if (details.FindString("cssOrigin"))
      return RespondNow(Error("CSS origin should be specified only for CSS code."));
    api::WebContents* tab = FindTab(args()[0]);
    if (!tab) return RespondNow(Error(""));
    // Without a frameId the main frame, number 0, is meant.
    const int frame_id = details.FindInt("frameId").value_or(0);
    content::RenderFrameHost* frame = FindFrameById(tab->web_contents(), frame_id);
    if (!frame)
      return RespondNow(Error(base::StringPrintf("No frame with id %d in tab %d.",
                                                 frame_id, tab->ID())));
    // The named frame must be accessible or the call fails. The further frames of allFrames are
    // treated more leniently: those without access are left out in silence.
    const std::string access = CheckFrameAccess(extension(), frame);
    if (!access.empty()) return RespondNow(Error(access));
    std::vector<content::RenderFrameHost*> frames = {frame};
    if (details.FindBool("allFrames").value_or(false)) {
      tab->web_contents()->ForEachRenderFrameHost([&](content::RenderFrameHost* f) {
        // `frame` is already first in the list and must not get the code twice.
        if (f != frame && CheckFrameAccess(extension(), f).empty()) frames.push_back(f);
      });
    }
    InjectionRequest request;
    request.extension_id = extension()->id();
    request.extension_info_json = ExtensionInfoJson(*extension(), true);
    // The second member of a source is its URL: inline code has none, a file is sent with its
    // address within the extension.
    if (code) {
      request.sources.push_back({*code, ""});
    } else {
      bool ok = false;
      std::string contents = ReadExtensionFile(extension(), *file, &ok);
      if (!ok) return RespondNow(Error("Failed to load file: \"" + *file + "\". "));
      request.sources.push_back({contents, extension()->GetResourceURL(*file).spec()});
    }
    // The answer carries the script's immediate value, so a returned promise is not waited for.
    request.wait_for_promise = false;
    InjectIntoFrames(frames, request,
                     base::BindOnce(
                         [](scoped_refptr<TabsExecuteScriptFunction> self,
                            std::vector<FrameResult> results) {
                           // With a single frame its error becomes the error of the call. With
                           // several, failed frames are merely missing: three frames of which the
                           // second failed give a list of two values, so a position in the list
                           // does not identify a frame.
                           if (results.size() == 1 && !results[0].error.empty()) {
                             self->Respond(Error(results[0].error));
                             return;
                           }
                           base::Value::List list;
                           for (FrameResult& result : results) {
                             if (result.error.empty()) list.Append(std::move(result.result));
                           }
                           self->Respond(WithArguments(base::Value(std::move(list))));
                         },
                         scoped_refptr<TabsExecuteScriptFunction>(this)));
    // The scoped_refptr bound into the callback keeps this object alive until the frames have
    // answered, which may be well after Run() has returned.
    return RespondLater();
  }
};

// --- scripting ---------------------------------------------------------------

struct Target {
  api::WebContents* tab = nullptr;
  // Plain pointers, meant for use in the same call that resolved them; a frame can be destroyed
  // once control is back in the event loop.
  std::vector<content::RenderFrameHost*> frames;
};

// Resolves an InjectionTarget; empty on success, else the error text.
std::string GetTargetFrames(const extensions::Extension* extension,
                            const base::Value::Dict& target, Target* out) {
  // Expects `target` to hold a tabId. The three ways to choose frames exclude one another:
  // allFrames, frameIds and documentIds. With none of them the main frame is the target.
  const int tab_id = *target.FindInt("tabId");
  api::WebContents* tab = api::WebContents::FromID(tab_id);
  if (!tab || !tab->web_contents())
    return base::StringPrintf("No tab with id: %d", tab_id);
  const bool all_frames = target.FindBool("allFrames").value_or(false);
  const base::Value::List* frame_ids = target.FindList("frameIds");
  const base::Value::List* document_ids = target.FindList("documentIds");
  if (all_frames && (frame_ids || document_ids))
    return "Cannot specify 'allFrames' if either 'frameIds' or 'documentIds' is "
           "specified.";
  if (frame_ids && document_ids)
    return "Cannot specify both 'frameIds' and 'documentIds'.";
  std::vector<content::RenderFrameHost*> frames;
  if (document_ids) {
    // The frames keep the order in which the documents were named, unlike frame ids, which are
    // sorted below.
    for (const base::Value& id : *document_ids) {
      const std::string& text = id.GetString();
      // A document id is 32 upper-case hexadecimal digits. Anything else is reported as malformed
      // and not as missing.
      if (text.size() != 32 || !base::ContainsOnlyChars(text, "0123456789ABCDEF"))
        return "Invalid document id " + text;
      content::RenderFrameHost* found = nullptr;
      tab->web_contents()->ForEachRenderFrameHost([&](content::RenderFrameHost* f) {
        if (GetDocumentId(f) == text) found = f;
      });
      if (!found)
        return base::StringPrintf("No document with id %s in tab with id %d",
                                  text.c_str(), tab_id);
      // A document that is named twice gets the code once.
      if (std::find(frames.begin(), frames.end(), found) == frames.end())
        frames.push_back(found);
    }
  } else {
    // The set drops repeated ids and sorts the rest: [5, 0, 5] becomes 0, 5. Without a list it
    // holds just 0, the main frame.
    std::set<int> ids;
    if (frame_ids) {
      for (const base::Value& id : *frame_ids) ids.insert(id.GetInt());
    } else {
      ids.insert(0);
    }
    for (int id : ids) {
      content::RenderFrameHost* frame = FindFrameById(tab->web_contents(), id);
      if (!frame)
        return base::StringPrintf("No frame with id %d in tab with id %d", id, tab_id);
      frames.push_back(frame);
    }
  }
  // After the conflict checks above, `frames` holds only the main frame here. Each frame of the
  // tab climbs its chain of parents and is taken if it meets that frame: a grandchild C of A gets
  // there by way of C, B, A. The climb starts at the frame itself, so the main frame is included.
  if (all_frames) {
    std::vector<content::RenderFrameHost*> with_children;
    for (content::RenderFrameHost* frame : frames) {
      tab->web_contents()->ForEachRenderFrameHost([&](content::RenderFrameHost* f) {
        for (content::RenderFrameHost* up = f; up; up = up->GetParent()) {
          if (up == frame &&
              std::find(with_children.begin(), with_children.end(), f) ==
                  with_children.end()) {
            with_children.push_back(f);
            break;
          }
        }
      });
    }
    frames = std::move(with_children);
  }
  // One frame without access fails the whole injection, also with allFrames, where
  // tabs.executeScript leaves such frames out. No frame has received code at this point, so a
  // refusal has no partial effect.
  for (content::RenderFrameHost* frame : frames) {
    const std::string error = CheckFrameAccess(extension, frame);
    if (!error.empty()) return error;
  }
  // `out` is touched only on success.
  out->tab = tab;
  out->frames = std::move(frames);
  return std::string();
}

// Checks (and with `load` reads) a list of files; empty on success.
std::string CheckAndLoadFiles(const extensions::Extension* extension,
                              const base::Value::List& files, bool load,
                              bool localize,
                              std::vector<std::pair<std::string, std::string>>* out) {
  if (files.empty()) return "At least one file must be specified.";
  // Duplicates are compared without leading slashes, so '/a.js' and 'a.js' clash. This pass covers
  // the whole list before a file is read, so a repeated name is reported ahead of a file that
  // cannot be loaded.
  std::set<std::string> seen;
  for (const base::Value& file : files) {
    const std::string& name = file.GetString();
    std::string relative = name;
    while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    if (relative.empty()) return "Could not load file: '" + name + "'.";
    if (!seen.insert(relative).second)
      return "Duplicate file specified: '" + name + "'.";
  }
  for (const base::Value& file : files) {
    const std::string& name = file.GetString();
    std::string contents;
    if (load) {
      bool ok = false;
      contents = ReadExtensionFile(extension, name, &ok);
      if (!ok) return "Could not load file: '" + name + "'.";
      if (!base::IsStringUTF8(contents))
        return "Could not load file '" + name + "'. It isn't UTF-8 encoded.";
      (void)localize;
    }
    // If a later file fails, `out` keeps the ones added so far, so a caller has to give up the
    // request on an error.
    out->push_back({contents, extension->GetResourceURL(name).spec()});
  }
  return std::string();
}

class ScriptingExecuteScriptFunction : public ExtensionFunction {
 protected:
  ~ScriptingExecuteScriptFunction() override = default;
  ResponseAction Run() override {
    // Works on a copy, because the key 'function' is folded into 'func' below and the arguments
    // themselves are not to be changed.
    base::Value::Dict injection = args()[0].GetDict().Clone();
    if (const std::string* function = injection.FindString("function")) {
      if (injection.Find("func"))
        return RespondNow(Error(
            "Both 'func' and 'function' were specified. Only 'func' should be "
            "used."));
      injection.Set("func", *function);
    }
    const std::string* func = injection.FindString("func");
    const base::Value::List* files = injection.FindList("files");
    InjectionRequest request;
    request.extension_id = extension()->id();
    request.extension_info_json = ExtensionInfoJson(*extension(), true);
    // What to run is settled before where to run it, so a file that cannot be loaded is reported
    // even if the tab does not exist either.
    if (files) {
      if (func)
        return RespondNow(Error("Exactly one of 'func' and 'files' must be specified"));
      if (injection.Find("args"))
        return RespondNow(Error("'args' may not be used with file injections."));
      const std::string error =
          CheckAndLoadFiles(extension(), *files, true, false, &request.sources);
      if (!error.empty()) return RespondNow(Error(error));
    } else if (!func) {
      return RespondNow(Error("Exactly one of 'func' and 'files' must be specified"));
    } else {
      // Builds the source text of a call. The function (a, b) => a + b with the arguments 1 and
      // 'x' becomes ((a, b) => a + b)(1,"x"); without args the second pair of parentheses is
      // empty.
      std::string joined;
      if (const base::Value::List* call_args = injection.FindList("args")) {
        for (const base::Value& arg : *call_args) {
          // The limit of 200 is the nesting depth; an argument nested more deeply yields no JSON
          // and fails the call.
          std::optional<std::string> json = base::WriteJson(arg, 200);
          if (!json) return RespondNow(Error("Unserializable argument passed."));
          // JSON text is never empty, so an empty `joined` can only mean the first argument.
          if (!joined.empty()) joined += ",";
          joined += *json;
        }
      }
      request.sources.push_back(
          {base::StringPrintf("(%s)(%s)", func->c_str(), joined.c_str()), ""});
    }
    Target target;
    const std::string error =
        GetTargetFrames(extension(), *injection.FindDict("target"), &target);
    if (!error.empty()) return RespondNow(Error(error));
    const std::string* world = injection.FindString("world");
    // A missing world or another value than MAIN leaves the script in the extension's own world.
    request.main_world = world && *world == "MAIN";
    InjectIntoFrames(
        target.frames, request,
        base::BindOnce(
            [](scoped_refptr<ScriptingExecuteScriptFunction> self,
               std::vector<FrameResult> results) {
              if (results.size() == 1 && !results[0].error.empty()) {
                self->Respond(Error(results[0].error));
                return;
              }
              base::Value::List list;
              // Two passes put the main frame first and keep the others in the order of the
              // target. With frames 3, 0 and 5, of which 5 failed, the answer lists 0 and then 3.
              // The pointers stay valid because `results` is not resized.
              std::vector<FrameResult*> ordered;
              for (FrameResult& result : results) {
                if (result.error.empty() && result.frame_id == 0) ordered.push_back(&result);
              }
              for (FrameResult& result : results) {
                if (result.error.empty() && result.frame_id != 0) ordered.push_back(&result);
              }
              for (FrameResult* result : ordered) {
                base::Value::Dict entry;
                // A script without a value leaves this key out. The two ids are set in each entry,
                // so the caller can match results to frames even when some frames are missing.
                if (!result->result.is_none()) entry.Set("result", std::move(result->result));
                entry.Set("frameId", result->frame_id);
                entry.Set("documentId", result->document_id);
                list.Append(std::move(entry));
              }
              self->Respond(WithArguments(base::Value(std::move(list))));
            },
            scoped_refptr<ScriptingExecuteScriptFunction>(this)));
    return RespondLater();
  }
};

// Insertion and removal share one class, so both build the request alike; apart from the flag sent
// to the frames, only the order of the checks differs.
template <bool kRemove>
class ScriptingCSSFunction : public ExtensionFunction {
 protected:
  ~ScriptingCSSFunction() override = default;
  ResponseAction Run() override {
    const base::Value::Dict& injection = args()[0].GetDict();
    const std::string* css = injection.FindString("css");
    const base::Value::List* files = injection.FindList("files");
    // True when both are given as well as when neither is.
    if ((css != nullptr) == (files != nullptr))
      return RespondNow(Error("Exactly one of 'css' and 'files' must be specified."));
    InjectionRequest request;
    request.extension_id = extension()->id();
    request.extension_info_json = ExtensionInfoJson(*extension(), true);
    request.is_css = true;
    request.remove_css = kRemove;
    const std::string* origin = injection.FindString("origin");
    request.user_css = origin && *origin == "USER";
    Target target;
    // If the target and the files are both bad, this order decides which error the caller sees:
    // removal names the target first, insertion the files.
    if (kRemove) {
      const std::string error =
          GetTargetFrames(extension(), *injection.FindDict("target"), &target);
      if (!error.empty()) return RespondNow(Error(error));
    }
    // Removal reads the files as well, so both directions send the code together with the same
    // URL.
    if (files) {
      const std::string error =
          CheckAndLoadFiles(extension(), *files, true, true, &request.sources);
      if (!error.empty()) return RespondNow(Error(error));
    } else {
      request.sources.push_back({*css, ""});
    }
    if (!kRemove) {
      const std::string error =
          GetTargetFrames(extension(), *injection.FindDict("target"), &target);
      if (!error.empty()) return RespondNow(Error(error));
    }
    InjectIntoFrames(target.frames, request,
                     base::BindOnce(
                         [](scoped_refptr<ScriptingCSSFunction> self,
                            std::vector<FrameResult> results) {
                           // Only a single target frame passes its error on. With several, the
                           // call succeeds without naming the ones that failed.
                           if (results.size() == 1 && !results[0].error.empty()) {
                             self->Respond(Error(results[0].error));
                             return;
                           }
                           self->Respond(NoArguments());
                         },
                         scoped_refptr<ScriptingCSSFunction>(this)));
    return RespondLater();
  }
};

// The platform's id check; empty when fine.
std::string CheckScriptId(const std::string& id) {
  // Looks at the id as the extension wrote it, before kDynamicContentScriptPrefix is put in front.
  if (id.empty()) return "Script's ID must not be empty";
  if (id[0] == '_') return "Script's ID '" + id + "' must not start with '_'";
  return std::string();
}

std::string ParseContentScript(const extensions::Extension* extension,
                               const base::Value::Dict& dict,
                               const std::string& prefixed_id,
                               extensions::UserScript* script) {
  // Fills `script` step by step and stops at the first error, which leaves it half filled. Callers
  // therefore parse into a local object and store it only on success. New registrations and the
  // merged dictionaries of updates both come through here.
  script->id = prefixed_id;
  // An unknown word means document_idle. Without the key the default of UserScript stays in place,
  // and the same holds for allFrames and world.
  if (const std::string* run_at = dict.FindString("runAt")) {
    script->run_at = *run_at == "document_start" ? extensions::RunLocation::kDocumentStart
                     : *run_at == "document_end" ? extensions::RunLocation::kDocumentEnd
                                                 : extensions::RunLocation::kDocumentIdle;
  }
  if (std::optional<bool> all = dict.FindBool("allFrames")) script->all_frames = *all;
  for (const char* key : {"matches", "excludeMatches"}) {
    const base::Value::List* list = dict.FindList(key);
    if (!list) continue;
    // The position goes into the message: a bad second entry of matches is reported as
    // 'content_scripts[0].matches[1]'. The first index is a constant and does not count the
    // scripts of the call.
    int index = 0;
    for (const base::Value& item : *list) {
      extensions::URLPattern pattern(extensions::URLPattern::kUserScriptSchemes);
      const std::string error = pattern.Parse(item.GetString());
      if (!error.empty())
        return "Invalid value for 'content_scripts[0]." + std::string(key) + "[" +
               std::to_string(index) + "]': " + error;
      (std::string(key) == "matches" ? script->matches : script->exclude_matches)
          .Add(std::move(pattern));
      ++index;
    }
  }
  script->match_origin_as_fallback =
      dict.FindBool("matchOriginAsFallback").value_or(false);
  for (const char* key : {"js", "css"}) {
    const base::Value::List* list = dict.FindList(key);
    if (!list) continue;
    for (const base::Value& item : *list) {
      bool ok = false;
      // Read only to learn whether the file can be loaded. The contents are dropped, and the
      // script keeps the name.
      ReadExtensionFile(extension, item.GetString(), &ok);
      if (!ok) return "Could not load file: '" + item.GetString() + "'.";
      (std::string(key) == "js" ? script->js : script->css).push_back(item.GetString());
    }
  }
  if (const std::string* world = dict.FindString("world"))
    script->world = *world == "MAIN" ? extensions::ScriptWorld::kMain
                                     : extensions::ScriptWorld::kIsolated;
  return std::string();
}

base::Value::Dict DescribeScript(const extensions::UserScript& script,
                                 bool persistent) {
  // The reverse of ParseContentScript(). Its output has to remain readable by that function,
  // because updateContentScripts merges changes into this dictionary and parses the result.
  base::Value::Dict dict;
  // Expects an id that carries the prefix and gives back the one that the extension chose.
  dict.Set("id", script.id.substr(strlen(extensions::kDynamicContentScriptPrefix)));
  base::Value::List matches;
  for (const std::string& text : script.matches.ToStrings()) matches.Append(text);
  dict.Set("matches", std::move(matches));
  // Optional lists are left out when empty, whereas matches is always present.
  if (!script.exclude_matches.is_empty()) {
    base::Value::List exclude;
    for (const std::string& text : script.exclude_matches.ToStrings()) exclude.Append(text);
    dict.Set("excludeMatches", std::move(exclude));
  }
  for (const auto& [key, files] : {std::pair{"js", &script.js}, std::pair{"css", &script.css}}) {
    if (files->empty()) continue;
    base::Value::List list;
    for (const std::string& file : *files) list.Append(file);
    dict.Set(key, std::move(list));
  }
  dict.Set("allFrames", script.all_frames);
  dict.Set("matchOriginAsFallback", script.match_origin_as_fallback);
  dict.Set("runAt", script.run_at == extensions::RunLocation::kDocumentStart ? "document_start"
                    : script.run_at == extensions::RunLocation::kDocumentEnd ? "document_end"
                                                                           : "document_idle");
  dict.Set("world", script.world == extensions::ScriptWorld::kMain ? "MAIN" : "ISOLATED");
  dict.Set("persistAcrossSessions", persistent);
  return dict;
}

class ScriptingRegisterContentScriptsFunction : public ExtensionFunction {
 protected:
  ~ScriptingRegisterContentScriptsFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    if (!system) return RespondNow(Error("No extension system."));
    const std::string id = extension()->id();
    // An id is in use if it belongs to a registered script or is among the pending ones. The ids
    // in this set carry the prefix, so the comparison below has to use the prefixed form.
    std::set<std::string> known = system->PendingScriptIds(id);
    for (const extensions::UserScript& script : system->DynamicScripts(id))
      known.insert(script.id);
    std::vector<extensions::UserScript> parsed;
    std::set<std::string> persistent;
    std::set<std::string> taken;
    // The first pass looks at ids alone, so a duplicate in the last entry is reported ahead of a
    // bad pattern in the first. `known` catches clashes with earlier registrations, `taken`
    // repeats within this call.
    for (const base::Value& entry : args()[0].GetList()) {
      const std::string& given = *entry.GetDict().FindString("id");
      const std::string error = CheckScriptId(given);
      if (!error.empty()) return RespondNow(Error(error));
      const std::string prefixed = extensions::kDynamicContentScriptPrefix + given;
      if (known.count(prefixed) || !taken.insert(prefixed).second)
        return RespondNow(Error("Duplicate script ID '" + given + "'"));
    }
    // The second pass parses into local lists. An error ends the call with the system unchanged:
    // if one of three scripts is bad, none is registered.
    for (const base::Value& entry : args()[0].GetList()) {
      const base::Value::Dict& dict = entry.GetDict();
      const std::string& given = *dict.FindString("id");
      if (!dict.FindList("matches"))
        return RespondNow(Error(base::StringPrintf(
            "Script with ID '%s' must specify 'matches'", given.c_str())));
      extensions::UserScript script;
      const std::string prefixed = extensions::kDynamicContentScriptPrefix + given;
      const std::string error = ParseContentScript(extension(), dict, prefixed, &script);
      if (!error.empty()) return RespondNow(Error(error));
      // A script persists unless the caller says otherwise.
      if (dict.FindBool("persistAcrossSessions").value_or(true)) persistent.insert(prefixed);
      parsed.push_back(std::move(script));
    }
    // Nothing below can refuse the call. The save comes last, when both the scripts and the set of
    // persistent ids are up to date.
    for (extensions::UserScript& script : parsed)
      system->DynamicScripts(id).push_back(std::move(script));
    system->PersistentScriptIds(id).insert(persistent.begin(), persistent.end());
    system->SaveDynamicScripts(id);
    return RespondNow(NoArguments());
  }
};

class ScriptingGetRegisteredContentScriptsFunction : public ExtensionFunction {
 protected:
  ~ScriptingGetRegisteredContentScriptsFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    // An empty set means no filter, so a missing ids list and an empty one both return all
    // scripts. Unknown ids match nothing and cause no error.
    std::set<std::string> ids;
    if (!args().empty() && args()[0].is_dict()) {
      if (const base::Value::List* list = args()[0].GetDict().FindList("ids")) {
        for (const base::Value& item : *list)
          ids.insert(extensions::kDynamicContentScriptPrefix + item.GetString());
      }
    }
    base::Value::List out;
    if (system) {
      const std::string id = extension()->id();
      for (const extensions::UserScript& script : system->DynamicScripts(id)) {
        if (!ids.empty() && !ids.count(script.id)) continue;
        // Persistence is not part of UserScript. It is kept as a separate set of ids, which has to
        // be asked for each script.
        out.Append(DescribeScript(script, system->PersistentScriptIds(id).count(script.id)));
      }
    }
    return RespondNow(WithArguments(base::Value(std::move(out))));
  }
};

class ScriptingUnregisterContentScriptsFunction : public ExtensionFunction {
 protected:
  ~ScriptingUnregisterContentScriptsFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    if (!system) return RespondNow(Error("No extension system."));
    const std::string id = extension()->id();
    // A reference to the system's own list, so the edits below take effect directly.
    std::vector<extensions::UserScript>& scripts = system->DynamicScripts(id);
    const base::Value::List* given = nullptr;
    if (!args().empty() && args()[0].is_dict()) given = args()[0].GetDict().FindList("ids");
    // No ids means all scripts, for a missing list as well as for an empty one.
    if (!given || given->empty()) {
      scripts.clear();
      system->PersistentScriptIds(id).clear();
      system->SaveDynamicScripts(id);
      return RespondNow(NoArguments());
    }
    // The ids are checked and collected before a script is removed, so one unknown id ends the
    // call with the list as it was.
    std::set<std::string> remove;
    for (const base::Value& item : *given) {
      const std::string error = CheckScriptId(item.GetString());
      if (!error.empty()) return RespondNow(Error(error));
      const std::string prefixed = extensions::kDynamicContentScriptPrefix + item.GetString();
      bool found = false;
      for (const extensions::UserScript& script : scripts) found |= script.id == prefixed;
      if (!found)
        return RespondNow(Error("Nonexistent script ID '" + item.GetString() + "'"));
      remove.insert(prefixed);
    }
    std::erase_if(scripts, [&](const extensions::UserScript& script) {
      return remove.count(script.id) > 0;
    });
    // A script that was not persistent is not in this set, and erasing its id then does nothing.
    for (const std::string& prefixed : remove) system->PersistentScriptIds(id).erase(prefixed);
    system->SaveDynamicScripts(id);
    return RespondNow(NoArguments());
  }
};

class ScriptingUpdateContentScriptsFunction : public ExtensionFunction {
 protected:
  ~ScriptingUpdateContentScriptsFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    if (!system) return RespondNow(Error("No extension system."));
    const std::string id = extension()->id();
    std::vector<extensions::UserScript>& scripts = system->DynamicScripts(id);
    // The ids can be compared without the prefix here, since it is the same for each entry.
    std::set<std::string> taken;
    for (const base::Value& entry : args()[0].GetList()) {
      const std::string& given = *entry.GetDict().FindString("id");
      const std::string error = CheckScriptId(given);
      if (!error.empty()) return RespondNow(Error(error));
      if (!taken.insert(given).second)
        return RespondNow(Error("Duplicate script ID '" + given + "'"));
    }
    // New versions wait here together with their positions. The positions stay right because
    // `scripts` neither grows nor changes order before they are written back.
    std::vector<std::pair<size_t, extensions::UserScript>> updated;
    std::set<std::string>& persistent_ids = system->PersistentScriptIds(id);
    // A working copy, because an error in a later entry must leave the system's set as it was.
    std::set<std::string> persistent = persistent_ids;
    for (const base::Value& entry : args()[0].GetList()) {
      const base::Value::Dict& update = entry.GetDict();
      const std::string& given = *update.FindString("id");
      const std::string prefixed = extensions::kDynamicContentScriptPrefix + given;
      // The size of the list stands for not found, as no valid index can reach it.
      size_t index = scripts.size();
      for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].id == prefixed) index = i;
      }
      if (index == scripts.size())
        return RespondNow(Error(base::StringPrintf(
            "Script with ID '%s' does not exist or is not fully registered",
            given.c_str())));
      // Starts from the present state, so what the update does not mention is kept: a script with
      // matches and runAt document_start that is updated with {runAt: 'document_end'} retains its
      // matches.
      base::Value::Dict merged =
          DescribeScript(scripts[index], persistent_ids.count(prefixed) > 0);
      for (const char* key : {"matches", "excludeMatches", "js", "css", "allFrames",
                              "matchOriginAsFallback", "runAt"}) {
        // A list in the update replaces the old one as a whole; nothing is appended.
        if (const base::Value* value = update.Find(key)) merged.Set(key, value->Clone());
      }
      // Changed only if the key is given, so an update without it leaves the script as persistent
      // as it was.
      if (std::optional<bool> persist = update.FindBool("persistAcrossSessions")) {
        if (*persist) persistent.insert(prefixed);
        else persistent.erase(prefixed);
      }
      extensions::UserScript script;
      const std::string error = ParseContentScript(extension(), merged, prefixed, &script);
      if (!error.empty()) return RespondNow(Error(error));
      updated.push_back({index, std::move(script)});
    }
    // All entries have passed by now, so scripts and persistent ids change together, and the save
    // follows them.
    for (auto& [index, script] : updated) scripts[index] = std::move(script);
    persistent_ids = persistent;
    system->SaveDynamicScripts(id);
    return RespondNow(NoArguments());
  }
};

// --- management ----------------------------------------------------------------

base::Value::Dict ExtensionInfo(const extensions::Extension& extension) {
  // Partly read from the extension and partly fixed. mayDisable is false and enabled is true, in
  // line with management.setEnabled, which refuses to switch an extension off.
  base::Value::Dict info;
  info.Set("id", extension.id());
  info.Set("name", extension.name());
  // The manifest need not have a short_name; the full name then takes its place.
  const std::string* short_name = extension.manifest().FindString("short_name");
  info.Set("shortName", short_name ? *short_name : extension.name());
  const std::string* description = extension.manifest().FindString("description");
  info.Set("description", description ? *description : "");
  info.Set("version", extension.version());
  info.Set("mayDisable", false);
  info.Set("enabled", true);
  info.Set("isApp", false);
  info.Set("type", "extension");
  info.Set("offlineEnabled", false);
  info.Set("optionsUrl", "");
  info.Set("installType", "development");
  info.Set("homepageUrl", "");
  info.Set("updateUrl", "");
  base::Value::List permissions;
  for (const std::string& permission : extension.api_permissions())
    permissions.Append(permission);
  info.Set("permissions", std::move(permissions));
  base::Value::List hosts;
  for (const std::string& host : extension.host_permissions().ToStrings()) hosts.Append(host);
  info.Set("hostPermissions", std::move(hosts));
  if (const base::Value::Dict* icons = extension.manifest().FindDict("icons")) {
    base::Value::List list;
    // The keys are sizes in text form: '48' gives 48, while atoi() returns 0 for a word, and
    // entries without a positive size are skipped. The url is built from the extension's id and
    // the size, not from the file path in the manifest.
    for (auto [size_text, path] : *icons) {
      const int size = atoi(size_text.c_str());
      if (size <= 0) continue;
      base::Value::Dict icon;
      icon.Set("size", size);
      icon.Set("url", GetExtensionIconURL(extension.id(), size, 0, false));
      list.Append(std::move(icon));
    }
    info.Set("icons", std::move(list));
  }
  return info;
}

class ManagementGetSelfFunction : public ExtensionFunction {
 protected:
  ~ManagementGetSelfFunction() override = default;
  ResponseAction Run() override {
    return RespondNow(WithArguments(base::Value(ExtensionInfo(*extension()))));
  }
};

class ManagementGetAllFunction : public ExtensionFunction {
 protected:
  ~ManagementGetAllFunction() override = default;
  ResponseAction Run() override {
    base::Value::List list;
    if (KestruneExtensionSystem* system = SystemOf(this)) {
      for (const extensions::Extension* other : system->GetExtensions()) {
        // Component extensions stay out of the list, and management.get treats them as unknown in
        // the same way.
        if (other->location() == extensions::ManifestLocation::kComponent) continue;
        list.Append(ExtensionInfo(*other));
      }
    }
    return RespondNow(WithArguments(base::Value(std::move(list))));
  }
};

class ManagementGetFunction : public ExtensionFunction {
 protected:
  ~ManagementGetFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    const std::string& id = args()[0].GetString();
    const extensions::Extension* other = system ? system->GetExtension(id) : nullptr;
    // A component extension gets the same message as an id that does not exist, so the two cases
    // look alike to the caller.
    if (!other || other->location() == extensions::ManifestLocation::kComponent)
      return RespondNow(Error("Failed to find extension with id " + id + "."));
    return RespondNow(WithArguments(base::Value(ExtensionInfo(*other))));
  }
};

class ManagementSetEnabledFunction : public ExtensionFunction {
 protected:
  ~ManagementSetEnabledFunction() override = default;
  ResponseAction Run() override {
    KestruneExtensionSystem* system = SystemOf(this);
    const std::string& id = args()[0].GetString();
    // An unknown id is reported first, whatever the flag says. Asking to enable a known extension
    // succeeds without changing anything.
    if (!system || !system->GetExtension(id))
      return RespondNow(Error("Failed to find extension with id " + id + "."));
    // Extensions are always enabled here and cannot be disabled.
    if (!args()[1].GetBool())
      return RespondNow(Error("Extension " + id + " cannot be modified by user."));
    return RespondNow(NoArguments());
  }
};

// --- pdf viewer ----------------------------------------------------------------

class PdfViewerPrivateIsAllowedLocalFileAccessFunction : public ExtensionFunction {
 protected:
  ~PdfViewerPrivateIsAllowedLocalFileAccessFunction() override = default;
  ResponseAction Run() override {
    // The allow-list of https domains is empty.
    return RespondNow(WithArguments(base::Value(false)));
  }
};

class PdfViewerPrivateIsPdfOcrAlwaysActiveFunction : public ExtensionFunction {
 protected:
  ~PdfViewerPrivateIsPdfOcrAlwaysActiveFunction() override = default;
  ResponseAction Run() override { return RespondNow(WithArguments(base::Value(false))); }
};

class PdfViewerPrivateSetPdfOcrPrefFunction : public ExtensionFunction {
 protected:
  ~PdfViewerPrivateSetPdfOcrPrefFunction() override = default;
  // The requested value is neither read nor stored, so the answer is the same whatever was asked.
  ResponseAction Run() override { return RespondNow(WithArguments(base::Value(false))); }
};

class ResourcesPrivateGetStringsFunction : public ExtensionFunction {
 protected:
  ~ResourcesPrivateGetStringsFunction() override = default;
  ResponseAction Run() override {
    base::Value::Dict strings;
    // Only the component name 'pdf' adds the viewer's flags and zoom steps. The font, language and
    // direction strings below are given for any name.
    if (args()[0].GetString() == "pdf") {
      strings.Set("printingEnabled", true);
      strings.Set("pdfAnnotationsEnabled", false);
      strings.Set("pdfOcrEnabled", false);
      // A JSON array inside a string, not a list value, so the receiving page has to parse it.
      strings.Set("presetZoomFactors", "[0.25,0.33,0.5,0.67,0.75,0.8,0.9,1,1.1,1.25,1.5,1.75,2,2.5,3,4,5]");
    }
    strings.Set("fontfamily", "system-ui, sans-serif");
    strings.Set("fontfamilyMd", "Roboto, sans-serif");
    strings.Set("fontsize", "75%");
    // Cut to the first two letters: 'en-US' becomes 'en'.
    strings.Set("language", extensions::GetUILocale().substr(0, 2));
    strings.Set("textdirection", "ltr");
    return RespondNow(WithArguments(base::Value(std::move(strings))));
  }
};

// Gives the factory of a class as a constant, so that a table row needs only the type:
// F<TabsGetFunction> is the address of NewExtensionFunction<TabsGetFunction>.
template <typename T>
constexpr extensions::ExtensionFunctionRegistry::Factory F =
    &extensions::NewExtensionFunction<T>;

}  // namespace

const std::vector<extensions::ExtensionFunctionRegistry::Entry>&
KestruneExtensionFunctionTable() {
  using extensions::ExtensionFunctionRegistry;
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. A row ties a factory to its API name; a new function class needs a row here or in kCore
  // below, or the registration in this code does not include it.
  static const std::vector<ExtensionFunctionRegistry::Entry> table = {
      {F<UnsupportedActionFunction<kSetTitle, ActionAnswer::kNone>>, "action.setTitle", 1356},
      {F<UnsupportedActionFunction<kGetTitle, ActionAnswer::kEmptyString>>, "action.getTitle", 1355},
      {F<UnsupportedActionFunction<kSetIcon, ActionAnswer::kNone>>, "action.setIcon", 1350},
      {F<UnsupportedActionFunction<kSetPopup, ActionAnswer::kNone>>, "action.setPopup", 1354},
      {F<UnsupportedActionFunction<kGetPopup, ActionAnswer::kEmptyString>>, "action.getPopup", 1353},
      {F<UnsupportedActionFunction<kSetBadgeText, ActionAnswer::kNone>>, "action.setBadgeText", 1358},
      {F<UnsupportedActionFunction<kGetBadgeText, ActionAnswer::kEmptyString>>, "action.getBadgeText", 1357},
      {F<UnsupportedActionFunction<kSetBadgeBackgroundColor, ActionAnswer::kNone>>, "action.setBadgeBackgroundColor", 1360},
      {F<UnsupportedActionFunction<kGetBadgeBackgroundColor, ActionAnswer::kEmptyList>>, "action.getBadgeBackgroundColor", 1359},
      {F<UnsupportedActionFunction<kSetBadgeTextColor, ActionAnswer::kNone>>, "action.setBadgeTextColor", 1728},
      {F<UnsupportedActionFunction<kGetBadgeTextColor, ActionAnswer::kEmptyList>>, "action.getBadgeTextColor", 1727},
      {F<UnsupportedActionFunction<kEnable, ActionAnswer::kNone>>, "action.enable", 1363},
      {F<UnsupportedActionFunction<kDisable, ActionAnswer::kNone>>, "action.disable", 1364},
      {F<UnsupportedActionFunction<kIsEnabled, ActionAnswer::kFalse>>, "action.isEnabled", 1716},
      {F<ActionGetUserSettingsFunction>, "action.getUserSettings", 1550},
      {F<UnsupportedActionFunction<kOpenPopup, ActionAnswer::kNone>>, "action.openPopup", 1613},
      {F<ResourcesPrivateGetStringsFunction>, "resourcesPrivate.getStrings", 1084},
      {F<ScriptingExecuteScriptFunction>, "scripting.executeScript", 1532},
      {F<ScriptingCSSFunction<false>>, "scripting.insertCSS", 1535},
      {F<ScriptingCSSFunction<true>>, "scripting.removeCSS", 1542},
      {F<ScriptingRegisterContentScriptsFunction>, "scripting.registerContentScripts", 1557},
      {F<ScriptingGetRegisteredContentScriptsFunction>, "scripting.getRegisteredContentScripts", 1564},
      {F<ScriptingUnregisterContentScriptsFunction>, "scripting.unregisterContentScripts", 1569},
      {F<ScriptingUpdateContentScriptsFunction>, "scripting.updateContentScripts", 1586},
      {F<TabsReloadFunction>, "tabs.reload", 98},
      {F<TabsGetFunction>, "tabs.get", 96},
      {F<TabsExecuteScriptFunction>, "tabs.executeScript", 68},
      {F<TabsSetZoomFunction>, "tabs.setZoom", 830},
      {F<TabsGetZoomFunction>, "tabs.getZoom", 831},
      {F<TabsSetZoomSettingsFunction>, "tabs.setZoomSettings", 832},
      {F<TabsGetZoomSettingsFunction>, "tabs.getZoomSettings", 833},
      {F<TabsQueryFunction>, "tabs.query", 236},
      {F<TabsUpdateFunction>, "tabs.update", 311},
      {F<PdfViewerPrivateIsAllowedLocalFileAccessFunction>, "pdfViewerPrivate.isAllowedLocalFileAccess", 1746},
      {F<PdfViewerPrivateIsPdfOcrAlwaysActiveFunction>, "pdfViewerPrivate.isPdfOcrAlwaysActive", 1760},
      {F<PdfViewerPrivateSetPdfOcrPrefFunction>, "pdfViewerPrivate.setPdfOcrPref", 1761},
  };
  return table;
}

// Both tables go into the same registry under their full API names. storage.local and
// storage.session use the same classes there, and the area in the template argument is what keeps
// their data apart.
void RegisterKestruneExtensionFunctions(
    extensions::ExtensionFunctionRegistry* registry) {
  // The core functions this system answers itself, then the framework's.
  static const extensions::ExtensionFunctionRegistry::Entry kCore[] = {
      {F<RuntimeGetPlatformInfoFunction>, "runtime.getPlatformInfo", 0},
      {F<RuntimeReloadFunction>, "runtime.reload", 0},
      {F<RuntimeRestartFunction>, "runtime.restart", 0},
      {F<RuntimeRequestUpdateCheckFunction>, "runtime.requestUpdateCheck", 0},
      {F<RuntimeOpenOptionsPageFunction>, "runtime.openOptionsPage", 0},
      {F<StorageGetFunction<kLocal>>, "storage.local.get", 0},
      {F<StorageSetFunction<kLocal>>, "storage.local.set", 0},
      {F<StorageRemoveFunction<kLocal>>, "storage.local.remove", 0},
      {F<StorageClearFunction<kLocal>>, "storage.local.clear", 0},
      {F<StorageGetFunction<kSession>>, "storage.session.get", 0},
      {F<StorageSetFunction<kSession>>, "storage.session.set", 0},
      {F<StorageRemoveFunction<kSession>>, "storage.session.remove", 0},
      {F<StorageClearFunction<kSession>>, "storage.session.clear", 0},
      {F<ManagementGetSelfFunction>, "management.getSelf", 0},
      {F<ManagementGetAllFunction>, "management.getAll", 0},
      {F<ManagementGetFunction>, "management.get", 0},
      {F<ManagementSetEnabledFunction>, "management.setEnabled", 0},
  };
  for (const auto& entry : kCore) registry->Register(entry);
  for (const auto& entry : KestruneExtensionFunctionTable()) registry->Register(entry);
}

scoped_refptr<extensions::ExtensionFunction> NewKestruneExtensionFunction(
    const std::string& name) {
  // The initializer of a static local runs once, on the first request for a function, even if
  // several threads arrive together. The registry is therefore filled before the name is looked up
  // below.
  static bool registered = [] {
    RegisterKestruneExtensionFunctions(&extensions::ExtensionFunctionRegistry::GetInstance());
    return true;
  }();
  (void)registered;
  return extensions::ExtensionFunctionRegistry::GetInstance().NewFunction(name);
}

std::string GetExtensionIconURL(const std::string& extension_id, int size,
                                int match, bool grayscale) {
  // For extension 'abc', size 48, match 1 and grayscale, the part after the prefix reads
  // abc/48/1?grayscale=true. Without grayscale nothing follows the match number.
  return base::StringPrintf("%s%s/%d/%d%s", "chrome://extension-icon/",
                            extension_id.c_str(), size, match,
                            grayscale ? "?grayscale=true" : "");
}

std::vector<std::string> AvailableExtensionFunctions(
    const extensions::Extension& extension, bool content_script) {
  // The order of the steps matters: names added before the content_script test go to content
  // scripts too, the later ones do not.
  std::vector<std::string> names;
  const extensions::APISchemas& schemas = GetKestruneAPISchemas();
  // Takes the names from the API schema: function get of namespace tabs gives 'tabs.get'. A
  // namespace without a schema adds nothing.
  auto add_namespace = [&](const std::string& ns) {
    const base::Value::Dict* schema = schemas.GetNamespace(ns);
    if (!schema) return;
    if (const base::Value::List* functions = schema->FindList("functions")) {
      for (const base::Value& function : *functions)
        names.push_back(ns + "." + *function.GetDict().FindString("name"));
    }
  };
  const bool storage = extension.HasAPIPermission("storage");
  if (storage) {
    // The area is a middle part of these names, as in storage.local.get, which add_namespace()
    // with its two-part names would not produce.
    for (const char* area : {"local", "session"}) {
      for (const char* function : {"get", "set", "remove", "clear"})
        names.push_back(std::string("storage.") + area + "." + function);
    }
  }
  if (extension.manifest_version() <= 2) names.push_back("extension.getURL");
  // Content scripts stop here, with at most the storage calls and extension.getURL.
  if (content_script) return names;
  add_namespace("runtime");
  add_namespace("tabs");
  if (extension.manifest_version() >= 3) {
    // Has to follow the tabs namespace, which may have brought this name in. From manifest version
    // 3 on, scripts are injected through scripting.executeScript, which depends on a permission of
    // its own.
    std::erase(names, std::string("tabs.executeScript"));
    if (extension.manifest().Find("action")) add_namespace("action");
  }
  if (extension.HasAPIPermission("scripting")) add_namespace("scripting");
  // An extension can ask about itself without a permission; the calls that concern other
  // extensions need one.
  names.push_back("management.getSelf");
  if (extension.HasAPIPermission("management")) {
    for (const char* function : {"getAll", "get", "setEnabled"})
      names.push_back(std::string("management.") + function);
  }
  if (extension.HasAPIPermission("pdfViewerPrivate")) add_namespace("pdfViewerPrivate");
  if (extension.HasAPIPermission("resourcesPrivate")) add_namespace("resourcesPrivate");
  return names;
}

base::Value::Dict ExtensionTabRecord(const extensions::Extension* extension,
                                     api::WebContents* tab) {
  // Opens the helper from the unnamed namespace to other files. The sound fields are included, as
  // in the records of tabs.query and tabs.update.
  return TabRecord(extension, tab, true);
}

bool ExtensionMaySeeTab(const extensions::Extension* extension,
                        content::WebContents* contents) {
  // The same test that decides on url and title in a tab record, so a caller elsewhere comes to
  // the same answer as TabRecord().
  return TabPermitted(extension, contents);
}

}  // namespace kestrune

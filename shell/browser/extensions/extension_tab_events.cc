/*
 * Turns what happens to a tab's web contents into tabs.* events for the extensions of its browser
 * context. An observer hangs on the contents as user data, sends onCreated from its constructor
 * and then translates the loading, navigation, title and destruction callbacks. One flag, set when
 * the contents pass as a tab, gates the later events, so contents turned down at creation stay
 * silent. Arguments are built anew for every extension, since the tab record and the right to hear
 * of a change depend on the receiver.
 */
#include "shell/browser/extensions/extension_tab_events.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "base/supports_user_data.h"
#include "base/values.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_observer.h"
#include "extensions/common/extension.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/extensions/api/kestrune_extension_functions.h"
#include "shell/browser/extensions/extension_frame_host.h"
#include "shell/browser/extensions/kestrune_extension_system.h"

namespace kestrune {

namespace {

// Only the address serves as the key; the value is never read.
const char kObserverKey = 0;

bool IsExtensionBackground(content::WebContents* contents) {
  KestruneExtensionSystem* system =
      KestruneExtensionSystem::GetIfExists(contents->GetBrowserContext());
  if (!system) return false;
  for (const extensions::Extension* extension : system->GetExtensions()) {
    if (system->GetBackgroundContents(extension->id()) == contents) return true;
  }
  return false;
}

class TabObserver : public content::WebContentsObserver,
                    public base::SupportsUserData::Data {
 public:
  // Both fields are initialised before the body runs, so Created() can read tab_id_ and set
  // told_created_.
  TabObserver(content::WebContents* contents, int tab_id)
      : content::WebContentsObserver(contents), tab_id_(tab_id) {
    Created();
  }

  void Activated() {
    if (!told_created_) return;
    base::Value::Dict info;
    info.Set("tabId", tab_id_);
    info.Set("windowId", 0);
    ForEachExtension([&](const extensions::Extension*) {
      base::Value::List args;
      // The list is given away to the dispatch, so info is cloned and stays whole for the next
      // extension.
      args.Append(info.Clone());
      return args;
    }, "tabs.onActivated");
  }

  // content::WebContentsObserver:
  void DidStartLoading() override { Updated("status", base::Value("loading"), false); }
  void DidStopLoading() override { Updated("status", base::Value("complete"), false); }
  void DidFinishNavigation(content::NavigationHandle* handle) override {
    // Subframes and navigations that did not commit leave the tab's URL as it was. A same-document
    // move, such as to #part, does commit and is reported.
    if (!handle->IsInMainFrame() || !handle->HasCommitted()) return;
    Updated("url", base::Value(handle->GetURL().spec()), true);
  }
  void TitleWasSet(content::NavigationEntry* entry) override {
    if (!web_contents()) return;
    Updated("title", base::Value(base::UTF16ToUTF8(web_contents()->GetTitle())), true);
  }
  void WebContentsDestroyed() override {
    if (told_created_) {
      // web_contents() is still set here and becomes null with Observe(nullptr) below, so the
      // context has to be read first. onRemoved needs only the id, so unlike the other events it
      // goes out without asking Tab().
      content::BrowserContext* context = web_contents()->GetBrowserContext();
      base::Value::Dict info;
      info.Set("windowId", 0);
      info.Set("isWindowClosing", false);
      if (KestruneExtensionSystem* system = KestruneExtensionSystem::GetIfExists(context)) {
        for (const extensions::Extension* extension : system->GetExtensions()) {
          base::Value::List args;
          args.Append(tab_id_);
          args.Append(info.Clone());
          DispatchExtensionEvent(context, extension->id(), "tabs.onRemoved",
                                 std::move(args));
        }
      }
    }
    told_created_ = false;
    Observe(nullptr);
  }

 private:
  // Looks the wrapper up by id each time instead of keeping a pointer to it; null when the id is
  // gone or now belongs to a wrapper of other contents.
  api::WebContents* Tab() const {
    api::WebContents* tab = api::WebContents::FromID(tab_id_);
    return tab && tab->web_contents() == web_contents() ? tab : nullptr;
  }

  // Calls make_args once per extension; nullopt skips that extension and the loop goes on.
  template <typename MakeArgs>
  void ForEachExtension(MakeArgs make_args, const char* event) {
    if (!web_contents()) return;
    content::BrowserContext* context = web_contents()->GetBrowserContext();
    KestruneExtensionSystem* system = KestruneExtensionSystem::GetIfExists(context);
    if (!system) return;
    for (const extensions::Extension* extension : system->GetExtensions()) {
      std::optional<base::Value::List> args = make_args(extension);
      if (args) DispatchExtensionEvent(context, extension->id(), event, std::move(*args));
    }
  }

  void Created() {
    if (!web_contents() || !Tab() || IsExtensionBackground(web_contents())) return;
    // Set even if no extension system exists yet, so extensions loaded later still hear of this
    // tab's updates.
    told_created_ = true;
    ForEachExtension([&](const extensions::Extension* extension)
                         -> std::optional<base::Value::List> {
      base::Value::List args;
      args.Append(ExtensionTabRecord(extension, Tab()));
      return args;
    }, "tabs.onCreated");
  }

  // onUpdated(tabId, {key: value}, tab); `guarded`: only extensions that
  // may see the tab's URL and title hear of it.
  void Updated(const char* key, base::Value value, bool guarded) {
    if (!told_created_ || !Tab()) return;
    ForEachExtension([&](const extensions::Extension* extension)
                         -> std::optional<base::Value::List> {
      if (guarded && !ExtensionMaySeeTab(extension, web_contents()))
        return std::nullopt;
      base::Value::Dict change;
      // For tab 7, Updated("status", "loading", false) sends [7, {"status": "loading"}, record].
      // The value is cloned because the same one goes to every extension.
      change.Set(key, value.Clone());
      base::Value::List args;
      args.Append(tab_id_);
      args.Append(std::move(change));
      args.Append(ExtensionTabRecord(extension, Tab()));
      return args;
    }, "tabs.onUpdated");
  }

  const int tab_id_;
  bool told_created_ = false;
};

}  // namespace

void ObserveTabForExtensions(api::WebContents* tab) {
  content::WebContents* contents = tab->web_contents();
  if (!contents || !contents->GetBrowserContext() ||
      contents->GetBrowserContext()->IsOffTheRecord())
    return;
  // The contents own the observer from here on. Call this once per contents: a second call
  // replaces the observer and sends onCreated again.
  contents->SetUserData(&kObserverKey,
                        std::make_unique<TabObserver>(contents, tab->ID()));
}

void ExtensionTabActivated(content::WebContents* contents) {
  // The cast holds because only TabObserver objects are stored under this key. Contents without an
  // observer, such as off-the-record ones, are passed over.
  if (auto* observer = static_cast<TabObserver*>(contents->GetUserData(&kObserverKey)))
    observer->Activated();
}

}  // namespace kestrune

/*
 * Turns a page's alert and confirm calls into message boxes and keeps a count per origin key.
 * RunJavaScriptDialog either refuses at once or shows a box, whose result reaches the page through
 * OnMessageBoxClosed. From the second dialog of a key on, a page with safe dialogs enabled gets a
 * checkbox, and ticking it silences that key. Nothing in this class resets a count, so the silence
 * lasts as long as the manager.
 */
#include "shell/browser/kestrune_javascript_dialog_manager.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/render_frame_host.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/message_box.h"
#include "shell/browser/web_contents_preferences.h"
#include "url/origin.h"

namespace kestrune {

namespace {

// Counts start at 0 and only rise, so -1 can't be mistaken for one.
constexpr int kSilenced = -1;
constexpr char kDefaultCheckboxLabel[] =
    "Prevent this app from creating additional dialogs";

}  // namespace

KestruneJavaScriptDialogManager::KestruneJavaScriptDialogManager(
    api::WebContents* owner)
    : owner_(owner) {}

KestruneJavaScriptDialogManager::~KestruneJavaScriptDialogManager() = default;

// static
std::string KestruneJavaScriptDialogManager::OriginKey(const GURL& url) {
  if (url.SchemeIsFile()) return url.path();
  return url::Origin::Create(url).GetURL().spec();
}

void KestruneJavaScriptDialogManager::RunJavaScriptDialog(
    content::WebContents* web_contents,
    content::RenderFrameHost* frame,
    content::JavaScriptDialogType dialog_type,
    const std::u16string& message_text,
    const std::u16string& default_prompt_text,
    DialogClosedCallback callback) {
  const std::string origin =
      OriginKey(frame ? frame->GetLastCommittedURL()
                      : web_contents->GetLastCommittedURL());
  // A new key starts at 0. The reference stays valid when other keys are added, as std::map
  // doesn't move its entries.
  int& count = origin_counts_[origin];
  if (count == kSilenced ||
      dialog_type == content::JAVASCRIPT_DIALOG_TYPE_PROMPT) {
    std::move(callback).Run(false, std::u16string());
    return;
  }
  WebContentsPreferences* prefs = WebContentsPreferences::From(web_contents);
  if (prefs && prefs->disable_dialogs()) {
    std::move(callback).Run(false, std::u16string());
    return;
  }

  MessageBoxSettings settings;
  if (dialog_type == content::JAVASCRIPT_DIALOG_TYPE_ALERT) {
    settings.buttons = {"OK"};
    settings.default_id = -1;
    // An alert has just one button, so its cancel id is that button's index and dismissal counts
    // as OK; for a confirm it is 1, which OnMessageBoxClosed reports as false.
    settings.cancel_id = 0;
  } else {
    settings.buttons = {"OK", "Cancel"};
    settings.default_id = 0;
    settings.cancel_id = 1;
  }
  ++count;
  if (count > 1 && prefs && prefs->safe_dialogs()) {
    settings.checkbox_label =
        prefs->safe_dialogs_message().value_or(kDefaultCheckboxLabel);
  }
  if (prefs && !prefs->offscreen() && owner_->owner_window())
    settings.parent_window = owner_->owner_window();
  settings.message = base::UTF16ToUTF8(message_text);
  ShowMessageBox(settings,
                 base::BindOnce(&KestruneJavaScriptDialogManager::OnMessageBoxClosed,
                                weak_factory_.GetWeakPtr(), origin,
                                std::move(callback)));
}

void KestruneJavaScriptDialogManager::OnMessageBoxClosed(
    const std::string& origin,
    DialogClosedCallback callback,
    int response,
    bool checkbox_checked) {
  // The key was bound when the box opened, so the right origin is silenced even if the page has
  // navigated since.
  if (checkbox_checked) origin_counts_[origin] = kSilenced;
  std::move(callback).Run(response == 0, std::u16string());
}

void KestruneJavaScriptDialogManager::RunBeforeUnloadDialog(
    content::WebContents* web_contents,
    content::RenderFrameHost* frame,
    bool is_reload,
    DialogClosedCallback callback) {
  // The application decides through the page's "will-prevent-unload".
  static_cast<content::WebContentsDelegate*>(owner_)->RunBeforeUnloadDialog(
      web_contents,
      base::BindOnce(
          [](DialogClosedCallback callback, bool leave) {
            std::move(callback).Run(leave, std::u16string());
          },
          std::move(callback)));
}

bool KestruneJavaScriptDialogManager::HandleJavaScriptDialog(
    content::WebContents* web_contents,
    bool accept,
    const std::u16string* prompt_override) {
  // False tells the engine that the dialog was not handled here.
  return false;
}

}  // namespace kestrune
